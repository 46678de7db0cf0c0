// Purchasing in the real window, by keys as the store person works: a supplier's bill of three
// items from a supplier added on the spot, with a free pack and a discount, the cost and margin
// of each line and the warning of a line that costs more than it sells for, saved with part of
// it paid on delivery; the bill in the purchases list and on its own page; the supplier paid
// the rest with a voucher, and the ledger; a bill entered twice cancelled while its stock is
// untouched; and the purchase board. Screenshots at the smallest window, 1024×680; the voucher
// is also printed into a PDF file among the artifacts.
import { describe } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { Key } from "selenium-webdriver";
import { artifacts } from "./driver.mjs";
import { openProgram } from "./program.mjs";
import { SLOW_MS, chainedSteps, click, countOf, countPrints, focusedId, prop, screenshot, shown, textOf, toastSays } from "./screens.mjs";
import { medicineInput } from "./shop_fixture.mjs";

const owner = { name: "Meera Menon", username: "meera", password: "counter-owner-7" };
const SUPPLIER = "Kerala Pharma Distributors";

describe("purchasing", () => {
  const app = openProgram({ size: [1024, 680] });
  const { driver, ok } = app;
  const ids = {};
  const step = chainedSteps(() => driver, "purchasing");

  const keys = (...k) => driver.actions().sendKeys(...k).perform();
  const focusOn = (id) => driver.wait(async () => (await focusedId(driver)) === id, SLOW_MS, `${id} is not focused (${id})`);
  // Tab until the field has the focus, as a person would.
  // Each Tab is let land before the next, so the focus can't run past the field.
  const tabTo = async (id, most = 8, back = false) => {
    for (let i = 0; i < most; i++) {
      const from = await focusedId(driver);
      if (from === id) return;
      if (back) await driver.actions().keyDown(Key.SHIFT).sendKeys(Key.TAB).keyUp(Key.SHIFT).perform();
      else await keys(Key.TAB);
      // A date box takes several Tabs inside itself: the focus may stay put.
      await driver.wait(async () => (await focusedId(driver)) !== from, 1500).catch(() => {});
    }
    await focusOn(id);
  };
  const toast = (pattern) => toastSays(driver, pattern);
  const shot = (name) => screenshot(driver, `purchasing-${name}`);
  const stockOf = async (medicineId) => (await ok("medicine_detail", { id: medicineId })).medicine.stock_units;

  step("a shop with three medicines and no stock", "setup", async () => {
    await app.setUpShop(owner);
    await app.signIn();
    ids.dolo = await ok("save_medicine", { id: null, input: medicineInput("Dolo 650 Tab") });
    ids.pan = await ok("save_medicine", { id: null, input: medicineInput("Pan 40 Tab", { pack_size: 15 }) });
    ids.shelcal = await ok("save_medicine", { id: null, input: medicineInput("Shelcal 500 Tab", { pack_size: 15, reorder_units: 90 }) });
  });

  step("a three-line bill from a new supplier, typed by keys, shows cost, margin and warnings", "entry", async () => {
    await click(driver, "#nav-purchases");
    await click(driver, "#purchase-new");
    await shown(driver, '[data-screen="purchase-new"]');
    await focusOn("purchase-item-search");
    // Back from the item search to the supplier: Shift+Tab past the header fields.
    await tabTo("purchase-supplier", 8, true);
    await keys(SUPPLIER);
    await shown(driver, '[role="listbox"] [role="option"]');
    assert.match(await textOf(driver, '[role="listbox"]'), /Add supplier “Kerala Pharma Distributors”/);
    await keys(Key.ENTER);
    await shown(driver, "#supplier-form");
    assert.equal(await prop(driver, "#supplier-name", "value"), SUPPLIER);
    await tabTo("supplier-phone");
    await keys("9847011122");
    await tabTo("supplier-credit-days");
    await keys("15");
    await driver.wait(async () => (await prop(driver, "#supplier-credit-days", "value")) === "15", SLOW_MS, "credit days not typed");
    await shot("01-new-supplier");
    await keys(Key.ENTER);
    await driver.wait(async () => (await countOf(driver, "#supplier-form")) === 0, SLOW_MS, "the supplier form stayed open");
    await driver.wait(async () => (await prop(driver, "#purchase-supplier", "value")) === SUPPLIER, SLOW_MS, "the new supplier was not chosen");
    await tabTo("purchase-invoice");
    await keys("kp-1042");
    assert.equal(await prop(driver, "#purchase-invoice", "value"), "KP-1042");

    const line = async (search, name, cells) => {
      await keys(Key.F3);
      await focusOn("purchase-item-search");
      await keys(search);
      await shown(driver, '[role="listbox"] [role="option"]');
      await driver.wait(async () => (await textOf(driver, '[role="listbox"] [role="option"]')).includes(name), SLOW_MS, `${name} not found`);
      await keys(Key.ENTER);
      await driver.wait(async () => (await driver.executeScript("return document.activeElement?.dataset.col")) === "batch", SLOW_MS, "the batch box is not focused");
      for (const [i, value] of cells.entries()) {
        if (i > 0) await keys(Key.TAB);
        if (value !== "") await keys(value);
      }
    };
    // batch, expiry, MRP, qty, free, rate, disc (GST comes from the medicine)
    await line("dolo", "Dolo 650 Tab", ["dl24a", "08/27", "34", "10", "1", "22"]);
    await line("pan 40", "Pan 40 Tab", ["pn771", "11/27", "160", "5", "", "95", "5"]);
    await line("shelcal", "Shelcal 500 Tab", ["sc09", "03/28", "120", "4", "", "118"]);
    await keys(Key.TAB, Key.TAB, Key.TAB);

    await shown(driver, "#purchase-totals");
    const dolo = await textOf(driver, '[data-entry-row="Dolo 650 Tab"]');
    assert.match(dolo, /11 strips in/);
    assert.match(dolo, /cost ₹22\.40\/pack · margin /);
    assert.match(await textOf(driver, '[data-entry-row="Pan 40 Tab"]'), /margin/);
    assert.match(await textOf(driver, '[data-entry-row="Shelcal 500 Tab"]'), /Costs more than it sells for/);
    assert.equal(await prop(driver, '[aria-label="Dolo 650 Tab Batch"]', "value"), "DL24A");
    ids.total = await textOf(driver, "#purchase-totals");
    await shot("02-bill-priced");

    await tabTo("purchase-paid", 12);
    await keys("500");
    await shown(driver, "#purchase-pay-mode");
    await shot("03-paid-now");
    await driver.actions().keyDown(Key.CONTROL).sendKeys("s").keyUp(Key.CONTROL).perform();
    const saved = await toast(/Saved .*GRN.* · 3 items into stock · owe ₹/);
    ids.savedToast = saved;
    await shown(driver, '[data-screen="purchase"] #purchase-lines');
  });

  step("the bill's page shows what is unpaid, and its stock is on the shelf", "detail", async () => {
    assert.match(await textOf(driver, "h1"), /^Purchase .*GRN\/\d{4}\/000001$/);
    assert.match(await textOf(driver, '[data-screen="purchase"]'), /Kerala Pharma Distributors · invoice KP-1042/);
    const due = await textOf(driver, "#purchase-due");
    assert.match(due, /^₹[\d,]+\.\d\d$/);
    assert.ok(ids.savedToast.endsWith(`owe ${due}`), `${ids.savedToast} / ${due}`);
    assert.match(await textOf(driver, '[data-line="Dolo 650 Tab"]'), /10 \+ 1/);
    assert.match(await textOf(driver, '[data-line="Dolo 650 Tab"]'), /11 packs into stock/);
    assert.equal(await stockOf(ids.dolo), 110);
    assert.equal(await stockOf(ids.pan), 75);
    assert.equal(await stockOf(ids.shelcal), 60);
    ids.due = due;
    await shot("04-bill-page");
  });

  step("the purchases list has the bill with what is unpaid", "list", async () => {
    await click(driver, "#nav-purchases");
    await shown(driver, '[data-screen="purchases"] [data-grn]');
    const row = await textOf(driver, '[data-screen="purchases"] [data-grn]');
    assert.match(row, /Kerala Pharma Distributors/);
    assert.match(row, /KP-1042/);
    assert.ok(row.includes(ids.due), row);
    assert.match(await textOf(driver, '[data-screen="purchases"] header, [data-screen="purchases"] p'), /You owe ₹[\d,.]+ to 1 supplier/);
    await shot("05-purchases-list");
  });

  step("the supplier is paid the rest with a voucher, and the ledger shows both payments", "pay", async () => {
    await click(driver, "#nav-suppliers");
    await click(driver, `[data-supplier="${SUPPLIER}"] td`);
    await shown(driver, '[data-screen="supplier"]');
    assert.equal(await textOf(driver, "#supplier-balance"), ids.due);
    await shot("06-supplier");
    await countPrints(driver);
    await click(driver, "#supplier-pay");
    await shown(driver, "#pay-dialog");
    await focusOn("pay-amount");
    assert.equal(await prop(driver, "#pay-amount", "value"), ids.due.replace(/[₹,]/g, "").replace(/\.?0+$/, ""));
    await keys(Key.TAB);
    // Bank transfer is chosen; its reference goes in next.
    await tabTo("pay-ref");
    await keys("UTR 40551");
    await tabTo("pay-note");
    await keys("Against KP-1042");
    await shot("07-pay-dialog");
    await keys(Key.ENTER);
    await toast(/Paid ₹[\d,.]+ · voucher .*PV\/\d{4}\/000002 · all clear/);
    await driver.wait(() => driver.executeScript("return window.__printed === 1"), SLOW_MS, "the voucher was not printed");
    const sheet = await driver.executeScript(`return document.getElementById("print-root").innerText`);
    assert.match(sheet, /PAYMENT VOUCHER/);
    assert.match(sheet, /Bank transfer · Ref UTR 40551/);
    assert.match(sheet, /Nothing owed/);
    // The printed voucher, as the window's print operation writes it into a PDF file: the
    // shop's bill paper is the 80 mm roll, so the voucher is laid out for it.
    assert.match(await driver.executeScript(`return document.querySelector("#print-root style").textContent`), /size: 80mm auto;/);
    const pdf = join(artifacts, "purchasing-pdf", "voucher.pdf");
    mkdirSync(join(artifacts, "purchasing-pdf"), { recursive: true });
    assert.equal(await ok("save_pdf", { path: pdf, width_mm: 80, height_mm: 200 }), true);
    const printed = execFileSync("pdftotext", [pdf, "-"], { encoding: "utf8" }).replace(/\s+/g, "");
    for (const part of ["PAYMENTVOUCHER", "PV/", "KeralaPharmaDistributors", ids.due, "Banktransfer·RefUTR40551", "AgainstKP-1042"]) {
      assert.ok(printed.includes(part), `${part} in ${printed}`);
    }
    await driver.executeScript(`document.getElementById("root").style.display = "none"; document.getElementById("print-root").style.display = "block";`);
    await shot("08-voucher");
    await driver.executeScript(`document.getElementById("root").style.display = ""; document.getElementById("print-root").style.display = "";`);

    await driver.wait(async () => (await textOf(driver, "#supplier-balance")) === "₹0.00", SLOW_MS, "the balance did not clear");
    await click(driver, '[data-tab="ledger"]');
    await shown(driver, "#supplier-ledger");
    const ledger = await textOf(driver, "#supplier-ledger");
    assert.match(ledger, /Purchase bill/);
    assert.match(ledger, /Paid · Cash/);
    assert.match(ledger, /Paid · Bank transfer UTR 40551/);
    assert.equal(await textOf(driver, "#supplier-closing"), "₹0.00");
    await shot("09-ledger");
  });

  step("a bill entered twice is cancelled while its stock is untouched", "cancel", async () => {
    const supplier = (await ok("list_suppliers", { query: { q: "Kerala", limit: 5 } })).rows[0];
    const twice = await ok("post_purchase", {
      input: {
        request_id: crypto.randomUUID(), supplier_id: supplier.id, invoice_no: "KP-1042-B", invoice_date: new Date(Date.now() + 19_800_000).toISOString().slice(0, 10),
        invoice_total: null, note: "", paid: null, po_id: null,
        lines: [{ medicine_id: ids.dolo, batch_no: "DL24B", expiry: "09/27", mrp: 3400, qty: 2, free: 0, rate: 2200, discount_bp: 0, gst_bp: 1200 }],
      },
    });
    assert.equal(await stockOf(ids.dolo), 130);
    await driver.executeScript(`location.hash = "#/purchase/" + arguments[0]`, twice.purchase.id);
    await shown(driver, '[data-screen="purchase"] #purchase-lines');
    await click(driver, "#purchase-cancel");
    await shown(driver, "#purchase-cancel-dialog");
    assert.match(await textOf(driver, "#purchase-cancel-dialog"), /All 1 item come off the shelf and ₹[\d,.]+ comes off what you owe Kerala Pharma Distributors\./);
    await click(driver, '#purchase-cancel-dialog [aria-pressed="false"]');
    await shot("10-cancel-dialog");
    await click(driver, "#purchase-cancel-save");
    await toast(/Cancelled .*GRN\/\d{4}\/000002\. Its stock is off the shelf and off what you owe\./);
    await shown(driver, '[data-screen="purchase"] [role="alert"]');
    assert.match(await textOf(driver, '[data-screen="purchase"] [role="alert"]'), /Cancelled .*: Entered twice/);
    assert.equal(await textOf(driver, "#purchase-due"), "—");
    assert.equal(await stockOf(ids.dolo), 110);
    await shot("11-cancelled");
  });

  step("the purchase board shows what is low and the paid bill", "board", async () => {
    await click(driver, "#nav-boards");
    await click(driver, '[data-tab="purchases"]');
    await shown(driver, '[data-column="to_order"] [data-card]');
    assert.match(await textOf(driver, '[data-column="to_order"] [data-card]'), /1 item[\s\S]*Kerala Pharma Distributors[\s\S]*Shelcal 500 Tab/);
    await shot("12-board");
    const paid = await shown(driver, '[data-column="paid"] [data-card]');
    assert.match(await textOf(driver, '[data-column="paid"] [data-card]'), /KP-1042[\s\S]*Kerala Pharma Distributors/);
    await driver.executeScript("arguments[0].scrollIntoView({ inline: 'end', block: 'nearest' })", paid);
    await shot("13-board-paid");
  });
});
