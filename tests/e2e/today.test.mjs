// The Today page in the real window: a fresh shop is pointed to Shop settings by the checklist;
// once the details, the stock, a second account and a bill are in, only the pendrive backup
// is left and the day's figures match the bill. Screenshots in the light and the dark theme.
import { describe } from "node:test";
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";
import { waitForPage } from "./driver.mjs";
import { openProgram } from "./program.mjs";
import { lowContrastTexts } from "./page_checks.mjs";
import { SLOW_MS, chainedSteps, click, fill, present, prop, screenshot, shown, textOf } from "./screens.mjs";

const owner = { name: "Meera Menon", username: "meera", password: "counter-owner-7" };

describe("today", () => {
  const app = openProgram({ size: [1024, 680] });
  const { driver, ok } = app;
  const step = chainedSteps(() => driver, "today");
  const shots = async (name) => {
    for (const mode of ["light", "dark"]) {
      await driver.executeScript(`document.body.dataset.mode = arguments[0]`, mode);
      assert.deepEqual(await lowContrastTexts(driver, "main"), [], `${name} in the ${mode} theme`);
      await screenshot(driver, `today-${name}-${mode}`);
    }
    await driver.executeScript(`document.body.dataset.mode = "light"`);
  };
  // Opens Today afresh, signing in when the window asks for it.
  const signIn = async () => {
    await driver.executeScript(`location.hash = "#/home"`);
    await driver.navigate().refresh();
    await waitForPage(driver);
    await shown(driver, '[data-screen="sign-in"], [data-screen="shell"]');
    if (await present(driver, '[data-screen="sign-in"]')) {
      await fill(driver, "#login-username", owner.username);
      await fill(driver, "#login-password", owner.password);
      await click(driver, "#login-submit");
    }
    await shown(driver, '[data-screen="today"]');
  };

  step("a fresh shop is greeted and pointed to Shop settings", "fresh", async () => {
    await app.setUpShop(owner);
    // A shop moved from a paper book: the legal details are still to be filled.
    const settings = await ok("get_settings", {});
    await ok("save_settings", { settings: { ...settings, address: "", drug_licence_20b: "", pharmacist_name: "", pharmacist_reg_no: "" } });
    await signIn();
    assert.match(await textOf(driver, '[data-screen="today"] h1'), /^Good (morning|afternoon|evening), Meera$/);
    const details = '#today-checklist [data-step="details"]';
    await shown(driver, details);
    assert.match(await prop(driver, details, "innerText"), /Still needed: Shop address, Drug licence number \(20B \/ 21B\)/);
    assert.match(await prop(driver, details, "href"), /#\/shop-settings$/);
    assert.match(await textOf(driver, "#today-checklist"), /0 of 4 done/);
    await shots("01-fresh");
    await click(driver, '#today-checklist [data-step="details"]');
    await shown(driver, '[data-screen="shop-settings"]');
  });

  step("after the details, the stock, a second account and a bill, the figures match the bill", "ready", async () => {
    const settings = await ok("get_settings", {});
    await ok("save_settings", {
      settings: { ...settings, address: "Market Road, Aluva", drug_licence_20b: "KL-EKM-123/20B", pharmacist_name: "Anitha Raj", pharmacist_reg_no: "KSPC 12345" },
    });
    const medicine = await ok("save_medicine", {
      id: null,
      input: {
        name: "Dolo 650", manufacturer: "Micro Labs", salt: "Paracetamol 650mg", category: "", product_type: "medicine",
        storage: "", schedule: "none", pack_unit: "strip", pack_label: "strip of 15", pack_size: 15, loose_unit: "tablet",
        sell_loose: true, hsn: "3004", gst_rate_bp: 1200, barcode: "", sku: "", rack: "", reorder_units: 0,
      },
    });
    const expiry = new Date(Date.now() + 400 * 86_400_000).toISOString().slice(0, 10);
    await ok("add_opening_stock", { input: { medicine_id: medicine, batch_no: "DL2401", expiry, mrp: 3200, packs: 4, loose: 0 } });
    await ok("save_user", {
      id: null,
      input: { username: "ravi", display_name: "Ravi Kumar", roles: ["cashier"], active: true, qualification: "", registration_no: "", password: "temporary-pass-1" },
    });
    const party = {
      customer_id: null, customer_name: "", customer_phone: "", customer_address: "", customer_gstin: "", customer_state: "",
      patient_name: "", patient_address: "", prescriber_id: null, prescriber_name: "", prescriber_reg: "", rx_note: "",
    };
    await ok("post_bill", { input: { request_id: randomUUID(), party, lines: [{ medicine_id: medicine, units: 30 }], payments: [{ mode: "cash", amount: 6400 }] } });

    await signIn();
    await shown(driver, "#today-money");
    assert.match(await textOf(driver, '[data-figure="sales"]'), /Sales today · 1 bill\s*₹64\.00/);
    assert.match(await textOf(driver, '[data-figure="cash"]'), /Cash in drawer\s*₹64\.00/);
    assert.match(await textOf(driver, '[data-figure="upi-card"]'), /₹0\.00/);
    assert.match(await textOf(driver, '[data-figure="in-stock"]'), /Medicines in stock\s*1/);
    assert.match(await textOf(driver, '[data-figure="staff"]'), /Staff accounts\s*2/);
    await driver.wait(async () => /3 of 4 done/.test(await textOf(driver, "#today-checklist")), SLOW_MS, "the checklist did not move on");
    const open = await driver.executeScript(`return [...document.querySelectorAll("#today-checklist [data-step]:not([data-done])")].map((e) => e.dataset.step)`);
    assert.deepEqual(open, ["backup"]);
    await shots("02-ready");
  });
});
