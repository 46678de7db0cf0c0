// The audit log in the real window: the owner's own setup, sign-in and a new customer are told as
// sentences; the area chips and the search narrow the list; an entry opens its details; a bill is
// found by its number.
import { describe } from "node:test";
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";
import { openProgram } from "./program.mjs";
import { SLOW_MS, chainedSteps, click, fill, screenshot, shown, textOf } from "./screens.mjs";

const owner = { name: "Meera Menon", username: "meera", password: "counter-owner-7" };

describe("audit log", () => {
  const app = openProgram({ size: [1024, 680] });
  const { driver, ok } = app;
  const step = chainedSteps(() => driver, "audit");
  const entries = () => driver.executeScript(`return [...document.querySelectorAll("#audit-list [data-audit]")].map((e) => e.dataset.audit)`);

  step("the owner's work so far is told as sentences, newest first", "list", async () => {
    await app.setUpShop(owner);
    await ok("save_customer", {
      id: null, opening_due: 45_000,
      input: { name: "Lakshmi Nair", phone: "9876543210", address: "", gstin: "", state_code: "", credit_limit: 0, notes: "" },
    });
    await app.signIn();
    await driver.executeScript(`location.hash = "#/settings/audit"`);
    await shown(driver, "#audit-list");
    const list = await textOf(driver, "#audit-list");
    assert.match(list, /Today · /);
    assert.match(list, /Added customer Lakshmi Nair owing ₹450\.00 from before/);
    assert.match(list, /Set up Orvanta Crest on this computer/);
    assert.match(list, /by Meera Menon/);
    const actions = await entries();
    assert.ok(actions.indexOf("customers.create") < actions.indexOf("setup.complete"), actions.join(", "));
    await screenshot(driver, "audit-01-list");
  });

  step("the area chips and the search narrow the list", "filters", async () => {
    await click(driver, '[aria-label="Area"] [data-value="security"]');
    await driver.wait(async () => {
      const a = await entries();
      return a.length > 0 && a.every((x) => x.startsWith("auth."));
    }, SLOW_MS, "the chip did not keep only sign-ins");
    await click(driver, '[aria-label="Area"] [data-value="all"]');
    await fill(driver, "#audit-search", "Lakshmi");
    await driver.wait(async () => {
      const a = await entries();
      return a.length === 1 && a[0] === "customers.create";
    }, SLOW_MS, "the search did not find the customer's entry alone");
    await screenshot(driver, "audit-02-search");
  });

  step("an entry opens its details", "details", async () => {
    await click(driver, '#audit-list [data-audit="customers.create"] [data-row]');
    await shown(driver, "#audit-details");
    const text = await textOf(driver, "#audit-details");
    assert.match(text, /Meera Menon/);
    assert.match(text, /customers\.create/);
    assert.match(text, /Lakshmi Nair/);
    assert.match(text, /Entries can't be edited or deleted/);
    await screenshot(driver, "audit-03-details");
  });

  step("a bill is found by its number", "bill", async () => {
    const medicineId = await ok("save_medicine", {
      id: null,
      input: {
        name: "Dolo 650", manufacturer: "Micro Labs", salt: "", category: "", product_type: "medicine", storage: "", schedule: "none",
        pack_unit: "strip", pack_label: "", pack_size: 15, loose_unit: "tablet", sell_loose: true, hsn: "3004", gst_rate_bp: 0,
        barcode: "", sku: "", rack: "B2", reorder_units: 0,
      },
    });
    await ok("add_opening_stock", { input: { medicine_id: medicineId, batch_no: "DL2401", expiry: "2030-12-31", mrp: 3200, packs: 4, loose: 0 } });
    const party = {
      customer_id: null, customer_name: "", customer_phone: "", customer_address: "", customer_gstin: "", customer_state: "",
      patient_name: "", patient_address: "", prescriber_id: null, prescriber_name: "", prescriber_reg: "", rx_note: "",
    };
    const bill = await ok("post_bill", {
      input: { request_id: randomUUID(), party, lines: [{ medicine_id: medicineId, units: 15 }], payments: [{ mode: "cash", amount: 3200 }] },
    });
    const billNo = bill.sale?.bill_no ?? bill.bill_no;
    await app.signIn();
    await driver.executeScript(`location.hash = "#/settings/audit"`);
    await shown(driver, "#audit-list");
    await fill(driver, "#audit-search", billNo);
    await driver.wait(async () => {
      const a = await entries();
      return a.length === 1 && a[0] === "sales.create";
    }, SLOW_MS, `the search did not find bill ${billNo} alone`);
    assert.match(await textOf(driver, "#audit-list"), new RegExp(billNo.replaceAll("/", "\\/")));
    await screenshot(driver, "audit-04-bill");
  });
});
