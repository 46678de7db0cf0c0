// Purchase orders in the real window: an order built from the reorder list for the supplier
// who last sent the low items, saved, printed and sent on WhatsApp (the link goes to a recorder
// set up as this session's https handler), received on two purchase bills (first in part, then
// the rest), and a second order that came in part closed with a reason. Screenshots at the
// smallest window, in the light and the dark theme.
import { before, describe } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { randomUUID } from "node:crypto";
import { By, Key } from "selenium-webdriver";
import { openProgram } from "./program.mjs";
import { lowContrastTexts } from "./page_checks.mjs";
import { SLOW_MS, chainedSteps, click, countOf, countPrints, fill, gone, prop, recordOpenedLinks, screenshot, shown, textOf } from "./screens.mjs";
import { medicineInput } from "./shop_fixture.mjs";

const owner = { name: "Meera Menon", username: "meera", password: "counter-owner-7" };
const SUPPLIER = "Kerala Pharma Distributors";

describe("purchase orders", () => {
  let linksFile;
  before(() => {
    linksFile = recordOpenedLinks();
  });
  const app = openProgram({ size: [1024, 680] });
  const { driver, ok } = app;
  const ids = {};
  const step = chainedSteps(() => driver, "purchase-orders");

  const keys = (...k) => driver.actions().sendKeys(...k).perform();
  const toast = (pattern) =>
    driver.wait(async () => {
      const texts = await driver.executeScript(`return [...document.querySelectorAll("[data-toast]")].map((t) => t.textContent)`);
      return texts.find((t) => pattern.test(t)) ?? false;
    }, SLOW_MS, `no toast matching ${pattern}`);
  // The screen as it is, then once more in the dark theme, readable in both.
  const shot = async (name) => {
    await screenshot(driver, `purchase-orders-${name}`);
    await driver.executeScript(`document.body.dataset.mode = "dark"`);
    try {
      assert.deepEqual(await lowContrastTexts(driver), [], `${name} in the dark theme`);
      await screenshot(driver, `purchase-orders-${name}-dark`);
    } finally {
      await driver.executeScript(`document.body.dataset.mode = "light"`);
    }
  };
  const today = () => new Date(Date.now() + 19_800_000).toISOString().slice(0, 10);
  const orderOf = async (id) => (await ok("po_detail", { id })).po;
  const statusBadge = () => textOf(driver, "#po-status");
  // Fills batch and expiry of an entry row and sets its packs, as typed.
  const fillRow = async (name, batch, qty) => {
    await fill(driver, `[aria-label="${name} Batch"]`, batch);
    await fill(driver, `[aria-label="${name} Exp MM/YY"]`, "09/28");
    await fill(driver, `[aria-label="${name} Qty"]`, qty);
  };

  step("a shop whose two medicines ran low after the last bill of one supplier", "setup", async () => {
    await app.setUpShop(owner, { address: "Near KSRTC stand, Aluva" });
    ids.dolo = await ok("save_medicine", { id: null, input: medicineInput("Dolo 650 Tab", { reorder_units: 40 }) });
    ids.pan = await ok("save_medicine", { id: null, input: medicineInput("Pan 40 Tab", { pack_size: 15, reorder_units: 45 }) });
    const supplier = await ok("save_supplier", {
      id: null, active: true, opening_due: null,
      input: { name: SUPPLIER, contact_person: "", phone: "98470 11122", email: "", address: "Kaloor, Kochi", gstin: "", state_code: "", dl_no: "KL-EKM-77/20B", credit_days: 15, notes: "" },
    });
    ids.supplier = supplier.id;
    await ok("post_purchase", {
      input: {
        request_id: randomUUID(), supplier_id: ids.supplier, invoice_no: "KP-900", invoice_date: today(), invoice_total: null, note: "", paid: null, po_id: null,
        lines: [
          { medicine_id: ids.dolo, batch_no: "DL1", expiry: "08/28", mrp: 3400, qty: 2, free: 0, rate: 2200, discount_bp: 0, gst_bp: 1200 },
          { medicine_id: ids.pan, batch_no: "PN1", expiry: "08/28", mrp: 16000, qty: 1, free: 0, rate: 9550, discount_bp: 0, gst_bp: 1200 },
        ],
      },
    });

    await app.signIn();
    await click(driver, "#nav-purchases");
    await shown(driver, '[data-screen="purchases"]');
    await (await driver.findElement(By.xpath('//*[@data-screen="purchases"]//button[normalize-space()="Orders"]'))).click();
    await shown(driver, '[data-screen="pos"]');
    assert.match(await textOf(driver, '[data-screen="pos"]'), /No orders waiting/);
    await shot("01-no-orders");
  });

  step("the reorder list fills a new order for the supplier", "reorder", async () => {
    await click(driver, "#po-new");
    await shown(driver, '[data-screen="po-form"]');
    await click(driver, "#po-supplier");
    await keys("kerala");
    await shown(driver, '[role="listbox"] [role="option"]');
    assert.match(await textOf(driver, '[role="listbox"]'), /98470 11122|9847011122/);
    await keys(Key.ENTER);
    await driver.wait(async () => (await prop(driver, "#po-supplier", "value")) === SUPPLIER, SLOW_MS, "the supplier was not chosen");
    await fill(driver, "#po-note", "Deliver by Saturday");
    await click(driver, "#po-from-reorder");
    await shown(driver, "#reorder-dialog #reorder-table");
    const dolo = await textOf(driver, '[data-reorder="Dolo 650 Tab"]');
    // 20 tablets against a level of 40: up to 80 is 6 strips, at the last rate.
    assert.match(dolo, /2 packs/);
    assert.match(dolo, /reorder at 40/);
    assert.match(dolo, /6 packs/);
    assert.match(dolo, /Kerala Pharma Distributors/);
    assert.match(dolo, /₹22\.00/);
    assert.equal(await prop(driver, '[aria-label="Order Pan 40 Tab"]', "checked"), true);
    assert.equal(await textOf(driver, "#reorder-add"), "Add 2 items");
    await shot("02-reorder-list");
    await click(driver, "#reorder-add");
    await gone(driver, "#reorder-dialog");
    assert.equal(await prop(driver, '[aria-label="Dolo 650 Tab packs"]', "value"), "6");
    assert.equal(await prop(driver, '[aria-label="Dolo 650 Tab rate"]', "value"), "22");
    assert.equal(await prop(driver, '[aria-label="Pan 40 Tab rate"]', "value"), "95.5");
    assert.match(await textOf(driver, '[data-form-line="Pan 40 Tab"]'), /15 in stock, reorder at 45/);
    // A bad quantity is named before anything is sent.
    await fill(driver, '[aria-label="Pan 40 Tab packs"]', "2.5");
    await click(driver, "#po-save");
    assert.equal(await textOf(driver, "#po-save-error"), "Pan 40 Tab: enter how many packs");
    await fill(driver, '[aria-label="Pan 40 Tab packs"]', "5");
    await shot("03-order-form");
    await click(driver, "#po-save");
    await toast(/Made order .*PO\/\d{4}\/000001 · 2 items/);
    await shown(driver, '[data-screen="po"] #po-lines');
    ids.order = (await driver.executeScript("return location.hash")).replace("#/po/", "");
    assert.match(await statusBadge(), /Waiting/);
    assert.match(await textOf(driver, "#po-status"), /Note: Deliver by Saturday/);
    assert.match(await textOf(driver, '[data-screen="po"] h1 + p'), /not sent yet/);
  });

  step("the order is printed and sent on WhatsApp", "send", async () => {
    await countPrints(driver);
    await click(driver, "#po-print");
    await driver.wait(() => driver.executeScript("return window.__printed === 1"), SLOW_MS, "the order was not printed");
    const sheet = await driver.executeScript(`return document.getElementById("print-root").innerText`);
    assert.match(sheet, /PURCHASE ORDER/);
    assert.match(sheet, /Kaloor, Kochi/);
    assert.match(sheet, /Please send the goods with your bill, quoting this order number\./);
    assert.match(sheet, /DL 20B KL-EKM-123\/20B/);
    await driver.wait(async () => (await orderOf(ids.order)).sent_at !== null, SLOW_MS, "printing did not mark the order sent");
    await driver.executeScript(`document.getElementById("root").style.display = "none"; document.getElementById("print-root").style.display = "block";`);
    await screenshot(driver, "purchase-orders-04-printed-order");
    await driver.executeScript(`document.getElementById("root").style.display = ""; document.getElementById("print-root").style.display = "";`);

    await click(driver, "#po-whatsapp");
    await toast(/WhatsApp opened with the order — press send there/);
    await driver.wait(() => existsSync(linksFile), SLOW_MS, "no link was opened");
    const link = readFileSync(linksFile, "utf8").trim();
    assert.match(link, /^https:\/\/wa\.me\/919847011122\?text=[A-Za-z0-9%._~-]+$/);
    const message = decodeURIComponent(link.split("?text=")[1]);
    assert.match(message, /^Purchase order .*PO\/\d{4}\/000001 from Sree Medicals\n1\. Pan 40 Tab — 5\n2\. Dolo 650 Tab — 6\nNote: Deliver by Saturday\n/);
    assert.ok(message.endsWith("Please send with the bill. Thank you. – 0484 2620000"), message);
    await driver.wait(async () => /· sent /.test(await textOf(driver, '[data-screen="po"] h1 + p')), SLOW_MS, "the page did not show the sending");
    await shot("05-order-sent");
  });

  step("a first bill brings part of the order", "part", async () => {
    await click(driver, "#po-receive");
    await shown(driver, '[data-screen="purchase-new"] #purchase-entry-lines');
    assert.match(await textOf(driver, "h1"), /^Bill for order .*PO\/\d{4}\/000001$/);
    assert.equal(await prop(driver, "#purchase-supplier", "value"), SUPPLIER);
    assert.equal(await prop(driver, '[aria-label="Dolo 650 Tab Qty"]', "value"), "6");
    assert.equal(await prop(driver, '[aria-label="Pan 40 Tab Rate"]', "value"), "95.5");
    await fill(driver, "#purchase-invoice", "KP-1001");
    await fillRow("Dolo 650 Tab", "DL2", "4");
    await click(driver, '[aria-label="Remove Pan 40 Tab"]');
    await shown(driver, "#purchase-totals");
    await shot("06-bill-for-order");
    await driver.wait(async () => (await prop(driver, "#purchase-save", "disabled")) === false, SLOW_MS, "the bill was not priced");
    await click(driver, "#purchase-save");
    await toast(/Saved .*GRN\/\d{4}\/000002 · 1 items into stock/);
    await shown(driver, '[data-screen="purchase"]');
    await driver.executeScript(`location.hash = "#/po/" + arguments[0]`, ids.order);
    await shown(driver, '[data-screen="po"] #po-lines');
    await driver.wait(async () => /Part received/.test(await statusBadge()), SLOW_MS, "the order is not part received");
    assert.match(await textOf(driver, '[data-line="Dolo 650 Tab"] [data-due]'), /^2$/);
    assert.equal(await textOf(driver, "#po-close"), "Stop waiting");
    assert.equal(await driver.executeScript(`return document.querySelector("#po-edit") === null`), true);
    await shown(driver, '[data-table="bills"] [data-grn]');
    await shot("07-part-received");
  });

  step("the rest comes on a second bill and the order is received", "rest", async () => {
    await click(driver, "#po-receive");
    await shown(driver, '[data-screen="purchase-new"] #purchase-entry-lines');
    assert.equal(await prop(driver, '[aria-label="Dolo 650 Tab Qty"]', "value"), "2");
    assert.equal(await prop(driver, '[aria-label="Pan 40 Tab Qty"]', "value"), "5");
    await fill(driver, "#purchase-invoice", "KP-1002");
    await fillRow("Dolo 650 Tab", "DL3", "2");
    await fillRow("Pan 40 Tab", "PN2", "5");
    await driver.wait(async () => (await prop(driver, "#purchase-save", "disabled")) === false, SLOW_MS, "the bill was not priced");
    await driver.actions().keyDown(Key.CONTROL).sendKeys("s").keyUp(Key.CONTROL).perform();
    await toast(/Saved .*GRN\/\d{4}\/000003 · 2 items into stock/);
    await shown(driver, '[data-screen="purchase"]');
    await driver.executeScript(`location.hash = "#/po/" + arguments[0]`, ids.order);
    await shown(driver, '[data-screen="po"] #po-lines');
    await driver.wait(async () => /Received/.test(await statusBadge()), SLOW_MS, "the order is not received");
    assert.equal(await driver.executeScript(`return document.querySelector("#po-receive, #po-close") === null`), true);
    assert.equal((await countOf(driver, '[data-table="bills"] [data-grn]')), 2);
    await shot("08-received");
  });

  step("an order that came in part is closed with a reason", "close", async () => {
    const made = await ok("save_po", {
      id: null,
      input: { request_id: randomUUID(), supplier_id: ids.supplier, note: "", lines: [{ medicine_id: ids.dolo, qty: 10, rate: 2200 }, { medicine_id: ids.pan, qty: 3, rate: null }] },
    });
    await ok("post_purchase", {
      input: {
        request_id: randomUUID(), supplier_id: ids.supplier, invoice_no: "KP-1003", invoice_date: today(), invoice_total: null, note: "", paid: null, po_id: made.po.id,
        lines: [{ medicine_id: ids.dolo, batch_no: "DL4", expiry: "10/28", mrp: 3400, qty: 10, free: 0, rate: 2200, discount_bp: 0, gst_bp: 1200 }],
      },
    });
    await click(driver, "#nav-purchases");
    await driver.executeScript(`location.hash = "#/pos"`);
    await shown(driver, `[data-po="${made.po.po_no}"]`);
    assert.match(await textOf(driver, `[data-po="${made.po.po_no}"]`), /Part received/);
    assert.match(await textOf(driver, `[data-po="${made.po.po_no}"]`), /Not sent/);
    await shot("09-orders-waiting");
    await click(driver, `[data-po="${made.po.po_no}"] td`);
    await shown(driver, '[data-screen="po"] #po-lines');
    await click(driver, "#po-close");
    await shown(driver, "#po-close-dialog");
    assert.match(await textOf(driver, "#po-close-dialog"), /Some goods came\. What is still missing won't be waited for any more\./);
    assert.equal(await prop(driver, "#po-close-save", "disabled"), true);
    await click(driver, '#po-close-dialog [aria-pressed="false"]');
    assert.equal(await prop(driver, "#po-close-reason", "value"), "Out of stock at supplier");
    await shot("10-close-dialog");
    await click(driver, "#po-close-save");
    await toast(new RegExp(`Closed ${made.po.po_no.replace(/\//g, "\\/")} — no longer waiting`));
    await driver.wait(async () => /Closed/.test(await statusBadge()), SLOW_MS, "the order is not closed");
    assert.match(await statusBadge(), /Out of stock at supplier/);
    assert.equal((await orderOf(made.po.id)).status, "closed");
    await shot("11-closed");
  });
});
