// Customers and their khata in the real window: a customer who owes is found in the list,
// pays part of it (the receipt number in the toast), is reminded on WhatsApp (the link goes to
// a recorder set up as this session's https handler, through the same desktop launch a real
// browser would get), and is followed up on the khata board, where the card moves from
// Reminded to Promised. The expiry board next to it shows a batch that expires in 20 days.
import { before, describe } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { randomUUID } from "node:crypto";
import { Key } from "selenium-webdriver";
import { openProgram } from "./program.mjs";
import { SLOW_MS, chainedSteps, click, fill, gone, recordOpenedLinks, screenshot, shown, textOf, toastSays } from "./screens.mjs";

const owner = { name: "Meera Menon", username: "meera", password: "counter-owner-7" };

describe("customers and khata", () => {
  let linksFile;
  before(() => {
    linksFile = recordOpenedLinks();
  });
  const app = openProgram({ size: [1024, 680] });
  const { driver, ok } = app;
  const step = chainedSteps(() => driver, "customers");
  let medicineId;

  const toast = (pattern) => toastSays(driver, pattern);

  step("the customers list shows who owes", "list", async () => {
    await app.setUpShop(owner);
    for (const [name, phone, due] of [["Lakshmi Nair", "98765 43210", 250_000], ["Ravi Kumar", "", null]]) {
      await ok("save_customer", {
        id: null, opening_due: due,
        input: { name, phone, address: "Aluva", gstin: "", state_code: "", credit_limit: 0, notes: "" },
      });
    }
    await app.signIn();

    await click(driver, "#nav-customers");
    await shown(driver, '[data-screen="customers"] #customers-table');
    assert.match(await textOf(driver, '[data-screen="customers"] p'), /₹2,500\.00 due on khata from 1 customer/);
    await fill(driver, "#customers-search", "lak");
    await driver.wait(async () => (await driver.executeScript(`return document.querySelectorAll("[data-customer]").length`)) === 1,
      SLOW_MS, "the search did not narrow the list");
    await screenshot(driver, "customers-01-list");
  });

  step("part of the dues is collected; the amount typed in the collect dialog is taken at once", "collect", async () => {
    // From the search box the keys reach the rows: Down to the row, Enter opens it.
    await driver.actions().sendKeys(Key.ARROW_DOWN).perform();
    await driver.wait(() => driver.executeScript(`return document.activeElement?.dataset.customer === "Lakshmi Nair"`), SLOW_MS,
      "Down from the search box does not reach the row");
    await driver.actions().sendKeys(Key.ENTER).perform();
    await shown(driver, '[data-screen="customer"] #khata-statement');
    assert.equal(await textOf(driver, "#customer-balance"), "₹2,500.00");
    await screenshot(driver, "customers-02-customer");
    await click(driver, "#customer-collect");
    await shown(driver, "#collect-dialog");
    // The dialog opens on the amount, filled with what is owed; typing replaces it.
    assert.equal(await driver.executeScript("return document.activeElement?.id"), "collect-amount");
    await driver.actions().sendKeys("1000").perform();
    assert.equal(await driver.executeScript(`return document.querySelector("#collect-amount").value`), "1000");
    await click(driver, '#collect-dialog [data-value="upi"]');
    await fill(driver, "#collect-note", "UPI ref 4417");
    await screenshot(driver, "customers-03-collect");
    await click(driver, "#collect-save");
    const text = await toast(/Received ₹1,000\.00 · receipt .*\/000001 · still due ₹1,500\.00/);
    assert.ok(text);
    await driver.wait(async () => (await textOf(driver, "#customer-balance")) === "₹1,500.00", SLOW_MS, "the balance did not change");
    assert.match(await textOf(driver, "#khata-statement"), /Paid · UPI/);
    await screenshot(driver, "customers-04-collected");
  });

  step("a reminder opens WhatsApp's link with the message", "remind", async () => {
    await click(driver, "#customer-remind");
    await toast(/WhatsApp opened with the reminder — press send there/);
    await driver.wait(() => existsSync(linksFile), SLOW_MS, "no link was opened");
    const link = readFileSync(linksFile, "utf8").trim();
    assert.match(link, /^https:\/\/wa\.me\/919876543210\?text=[A-Za-z0-9%._~-]+$/);
    assert.match(decodeURIComponent(link.split("?text=")[1]), /Lakshmi Nair.*₹1500\.00/s);
    await driver.wait(async () => /today/.test(await textOf(driver, "#customer-last-reminder")), SLOW_MS, "the reminder is not shown");
    await screenshot(driver, "customers-05-reminded");
  });

  step("on the khata board the card moves from Reminded to Promised", "board", async () => {
    await click(driver, "#nav-boards");
    await click(driver, '[data-tab="khata"]');
    const reminded = '[data-column="reminded"] [data-card]';
    await shown(driver, reminded);
    assert.match(await textOf(driver, reminded), /Lakshmi Nair/);
    await screenshot(driver, "customers-06-board");
    const card = await shown(driver, reminded);
    await card.sendKeys(Key.chord(Key.SHIFT, Key.ARROW_RIGHT));
    await shown(driver, "#promise-dialog");
    await fill(driver, "#promise-amount", "1500");
    await fill(driver, "#promise-note", "After salary");
    await screenshot(driver, "customers-07-promise");
    await click(driver, "#promise-save");
    const promised = '[data-column="promised"] [data-card]';
    await shown(driver, promised);
    assert.match(await textOf(driver, promised), /Lakshmi Nair[\s\S]*₹1500\.00 promised · After salary/);
    await screenshot(driver, "customers-08-promised");
  });

  step("a batch that expires in 20 days is on the expiry board", "expiry", async () => {
    medicineId = await ok("save_medicine", {
      id: null,
      input: {
        name: "Dolo 650", manufacturer: "Micro Labs", salt: "Paracetamol 650mg", category: "", product_type: "medicine",
        storage: "", schedule: "none", pack_unit: "strip", pack_label: "strip of 15", pack_size: 15, loose_unit: "tablet",
        sell_loose: true, hsn: "3004", gst_rate_bp: 1200, barcode: "8901234567890", sku: "", rack: "B2", reorder_units: 0,
      },
    });
    const expiry = new Date(Date.now() + 19_800_000 + 20 * 86_400_000).toISOString().slice(0, 10);
    await ok("add_opening_stock", { input: { medicine_id: medicineId, batch_no: "DL2401", expiry, mrp: 3200, packs: 4, loose: 0 } });
    await click(driver, '[data-tab="expiry"]');
    const card = '[data-column="d30"] [data-card]';
    await shown(driver, card);
    assert.match(await textOf(driver, card), /DL2401[\s\S]*Dolo 650[\s\S]*4 × strip of 15 · rack B2[\s\S]*20d left/);
    await screenshot(driver, "customers-09-expiry-board");
  });

  step("a bill on khata shows on the customer's Bills tab", "bills", async () => {
    const [lakshmi] = await ok("search_customers", { q: "Lakshmi" });
    const party = {
      customer_id: lakshmi.id, customer_name: "", customer_phone: "", customer_address: "", customer_gstin: "", customer_state: "",
      patient_name: "", patient_address: "", prescriber_id: null, prescriber_name: "", prescriber_reg: "", rx_note: "",
    };
    const bill = await ok("post_bill", {
      input: { request_id: randomUUID(), party, lines: [{ medicine_id: medicineId, units: 15 }], payments: [{ mode: "credit", amount: 3200 }] },
    });
    await click(driver, "#nav-customers");
    await click(driver, '[data-customer="Lakshmi Nair"] td');
    await shown(driver, '[data-screen="customer"] #khata-statement');
    await click(driver, '[data-tab="bills"]');
    const billNo = bill.sale?.bill_no ?? bill.bill_no;
    const row = `#customer-bills [data-bill="${billNo}"]`;
    await shown(driver, row);
    assert.match(await textOf(driver, row), /₹32\.00[\s\S]*khata ₹32\.00/);
    await screenshot(driver, "customers-10-bills");
  });

  step("a new customer is saved from the list and then edited", "dialog", async () => {
    await click(driver, "#nav-customers");
    await click(driver, "#customers-new");
    await shown(driver, "#customer-dialog");
    await fill(driver, "#customer-name", "Suresh Babu");
    await fill(driver, "#customer-phone", "94470 12345");
    await fill(driver, "#customer-limit", "2000");
    await fill(driver, "#customer-owes", "300");
    await screenshot(driver, "customers-11-new");
    await click(driver, "#customer-save");
    await shown(driver, '[data-screen="customer"] #khata-statement');
    await driver.wait(async () => (await textOf(driver, "#customer-balance")) === "₹300.00", SLOW_MS, "the opening due is not shown");
    assert.match(await textOf(driver, '[data-screen="customer"]'), /Limit ₹2,000\.00/);
    await click(driver, "#customer-edit");
    await shown(driver, "#customer-dialog");
    await fill(driver, "#customer-address", "Market Road, Aluva");
    await fill(driver, "#customer-notes", "Pays after the 5th");
    await click(driver, "#customer-save");
    await gone(driver, "#customer-dialog");
    await driver.wait(async () => /Market Road, Aluva/.test(await textOf(driver, '[data-screen="customer"] header, [data-screen="customer"]')),
      SLOW_MS, "the edit is not shown");
    assert.match(await textOf(driver, '[data-screen="customer"]'), /Pays after the 5th/);
    await screenshot(driver, "customers-12-edited");
  });
});
