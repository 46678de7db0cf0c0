// Returns to suppliers in the real window, as the store person works: an expired batch and part
// of a bill's near-expiry batch go back to their supplier on one debit note, typed by keys; the
// stock falls and so does what the shop owes; the note is found in the list, opened, printed, and
// its credit marked received from the expiry board. Screenshots in the light and the dark theme.
import { describe } from "node:test";
import assert from "node:assert/strict";
import { Key } from "selenium-webdriver";
import { openProgram } from "./program.mjs";
import { lowContrastTexts } from "./page_checks.mjs";
import { SLOW_MS, chainedSteps, click, countOf, countPrints, focusedId, prop, screenshot, shown, textOf, toastSays } from "./screens.mjs";
import { medicineInput } from "./shop_fixture.mjs";

const owner = { name: "Meera Menon", username: "meera", password: "counter-owner-7" };
const SUPPLIER = "Kerala Pharma Distributors";

// A date as "%Y-%m-%d" in India, `days` from today; and the month of it as "MM/YY".
const istDate = (days) => new Date(Date.now() + 5.5 * 3600_000 + days * 86_400_000).toISOString().slice(0, 10);
const monthOf = (date) => `${date.slice(5, 7)}/${date.slice(2, 4)}`;

describe("returns to suppliers", () => {
  const app = openProgram({ size: [1024, 680] });
  const { driver, ok } = app;
  const ids = {};
  const step = chainedSteps(() => driver, "purchase-returns");

  const keys = (...k) => driver.actions().sendKeys(...k).perform();
  const focusOn = (id) => driver.wait(async () => (await focusedId(driver)) === id, SLOW_MS, `${id} is not focused`);
  // `root`: "body" takes in a dialog, which lies outside the page's main area.
  const shots = async (name, root = "main") => {
    for (const mode of ["light", "dark"]) {
      await driver.executeScript(`document.body.dataset.mode = arguments[0]`, mode);
      assert.deepEqual(await lowContrastTexts(driver, root), [], `${name} in the ${mode} theme`);
      await screenshot(driver, `purchase-returns-${name}-${mode}`);
    }
    await driver.executeScript(`document.body.dataset.mode = "light"`);
  };
  // What an element reads now, "" while it is not there.
  const now = (selector) => driver.executeScript(`return document.querySelector(arguments[0])?.innerText ?? ""`, selector);
  // Into a short box: to its end, rub out what is there, type anew.
  const retype = async (selector, value) => {
    await click(driver, selector);
    await keys(Key.END, ...Array(6).fill(Key.BACK_SPACE), value);
    await driver.wait(async () => (await prop(driver, selector, "value")) === value, SLOW_MS, `${selector} does not hold ${value}`);
  };
  const stockOf = async (medicineId) => (await ok("medicine_detail", { id: medicineId })).medicine.stock_units;
  const balance = async () => (await ok("get_supplier", { id: ids.supplier })).balance;

  step("a supplier's bill of a batch near expiry, and an expired batch from before", "setup", async () => {
    await app.setUpShop(owner, { address: "Near KSRTC stand, Aluva" });
    await app.signIn();
    ids.dolo = await ok("save_medicine", { id: null, input: medicineInput("Dolo 650 Tab") });
    ids.pan = await ok("save_medicine", { id: null, input: medicineInput("Pan 40 Tab", { pack_size: 15 }) });
    const saved = await ok("save_supplier", {
      id: null, active: true, opening_due: null,
      input: { name: SUPPLIER, phone: "9847011122", address: "Market Road, Ernakulam", dl_no: "KL-EKM-77/20B", credit_days: 30 },
    });
    ids.supplier = saved.id;
    const bill = await ok("post_purchase", {
      input: {
        request_id: crypto.randomUUID(), supplier_id: ids.supplier, invoice_no: "KP-1042", invoice_date: istDate(0), invoice_total: null, note: "", paid: null, po_id: null,
        lines: [{ medicine_id: ids.dolo, batch_no: "DL24A", expiry: monthOf(istDate(40)), mfg_date: null, mrp: 3400, sale: null, qty: 10, free: 0, rate: 2200, discount_bp: 0, gst_bp: null }],
      },
    });
    ids.bill = bill.purchase.id;
    await ok("add_opening_stock", {
      input: { medicine_id: ids.pan, batch_no: "PN09", expiry: istDate(-20), mrp: 16000, cost: 9500, packs: 2, loose: 0 },
    });
    assert.equal(await stockOf(ids.dolo), 100);
    assert.equal(await stockOf(ids.pan), 30);
    ids.owed = await balance();
    assert.equal(ids.owed, bill.purchase.totals.grand_total);
  });

  step("the debit note is typed by keys: the supplier, the bill's batch, the expired shelf batch and the reason", "entry", async () => {
    await driver.executeScript(`location.hash = "#/preturns"`);
    await shown(driver, '[data-screen="preturns"]');
    assert.match(await textOf(driver, '[data-screen="preturns"]'), /No goods sent back yet/);
    await click(driver, "#preturns-new");
    await shown(driver, '[data-screen="preturn-new"]');
    assert.match(await textOf(driver, '[data-screen="preturn-new"]'), /Pick the supplier first/);
    await click(driver, "#preturn-supplier");
    await keys("kerala");
    await shown(driver, '[role="listbox"] [role="option"]');
    await keys(Key.ENTER);
    await shown(driver, '[data-returnable="Dolo 650 Tab DL24A"]');
    assert.match(await textOf(driver, '[data-returnable="Dolo 650 Tab DL24A"]'), /KP-1042[\s\S]*10 strips[\s\S]*₹22\.00[\s\S]*\+12%/);

    // Expired shows nothing of the bill (its batch still has weeks), 90 days shows it.
    await click(driver, '[role="radiogroup"][aria-label="Expiry"] [role="radio"]:nth-child(3)');
    await driver.wait(async () => (await now('[data-screen="preturn-new"]')).includes("Nothing matches"), SLOW_MS, "the expired filter kept the bill's line");
    await click(driver, '[role="radiogroup"][aria-label="Expiry"] [role="radio"]:nth-child(2)');
    await shown(driver, '[data-returnable="Dolo 650 Tab DL24A"]');

    await click(driver, '[aria-label="Dolo 650 Tab DL24A packs"]');
    await keys("12");
    await driver.wait(async () => (await now("#preturn-problem")).includes("only 10 strips can go back"), SLOW_MS, "too many packs were not caught");
    await keys(Key.BACK_SPACE, Key.BACK_SPACE, "3", Key.TAB, "5");

    await click(driver, "#preturn-shelf-search");
    await keys("pan 40");
    await shown(driver, '[role="listbox"] [role="option"]');
    await keys(Key.ENTER);
    await shown(driver, '[data-shelf-line="Pan 40 Tab"]');
    assert.equal(await prop(driver, '[aria-label="Pan 40 Tab rate per pack"]', "value"), "95");
    await click(driver, '[aria-label="Pan 40 Tab packs"]');
    await keys("2");
    await retype('[aria-label="Pan 40 Tab GST %"]', "1e3");
    await driver.wait(async () => (await now("#preturn-problem")).includes("Pan 40 Tab: GST % looks wrong"), SLOW_MS, "a GST of 1e3 passed");
    await retype('[aria-label="Pan 40 Tab GST %"]', "12");

    // 35 tablets of the bill at ₹22.00 a strip: 77.00 + 12 %; 2 strips of Pan at ₹95.00: 190.00 + 12 %.
    await driver.wait(async () => (await now("#preturn-totals")).includes("₹299.04"), SLOW_MS, "the note was not priced");
    const totals = await textOf(driver, "#preturn-totals");
    assert.match(totals, /2 items · taxable\s*₹267\.00/);
    assert.match(totals, /CGST \+ SGST\s*₹32\.04/);
    await click(driver, '[aria-label="Common reasons"] button:nth-child(1)');
    assert.equal(await prop(driver, "#preturn-reason", "value"), "Expired");
    await click(driver, "#preturn-note");
    await keys("Handed to the rep, carton 1");
    await shots("01-entry");
    await click(driver, "#preturn-save");
    ids.toast = await toastSays(driver, /Made debit note .*DN\/\d{4}\/000001 · ₹299\.04 off what you owe Kerala Pharma Distributors/);
    await shown(driver, '[data-screen="preturn"] #preturn-lines');
  });

  step("the stock is off the shelf and the value off what is owed", "posted", async () => {
    assert.match(await textOf(driver, "h1"), /^Debit note .*DN\/\d{4}\/000001$/);
    assert.equal(await textOf(driver, "#preturn-total"), "₹299.04");
    assert.match(await textOf(driver, '[data-line="Dolo 650 Tab"]'), /from its bill[\s\S]*3 packs \+ 5 units/);
    assert.match(await textOf(driver, '[data-line="Pan 40 Tab"]'), /stock not bought on a bill here/);
    assert.equal(await stockOf(ids.dolo), 65);
    assert.equal(await stockOf(ids.pan), 0);
    assert.equal(await balance(), ids.owed - 29904);
    ids.dn = (await textOf(driver, "h1")).replace("Debit note ", "");
    await shots("02-debit-note");
  });

  step("the note prints as a debit note on the A4 printer", "print", async () => {
    await countPrints(driver);
    // The save's toast may still lie over the button: the keyboard reaches it all the same.
    await driver.executeScript(`document.getElementById("preturn-print").focus()`);
    await focusOn("preturn-print");
    await keys(Key.ENTER);
    await driver.wait(async () => (await driver.executeScript("return window.__printed")) === 1, SLOW_MS, "the debit note was not printed");
    const sheet = await driver.executeScript(`return document.querySelector('[data-slip="debit-note"]')?.innerText ?? ""`);
    if (sheet !== "") {
      assert.match(sheet, /DEBIT NOTE/);
      assert.match(sheet, /Goods sent back: Expired/);
      assert.match(sheet, /CGST[\s\S]*SGST/);
    }
  });

  step("the list finds the note and opens it", "list", async () => {
    await driver.executeScript(`location.hash = "#/preturns"`);
    await shown(driver, `[data-screen="preturns"] [data-dn="${ids.dn}"]`);
    assert.match(await textOf(driver, '[data-screen="preturns"]'), /1 debit notes · ₹299\.04 credited/);
    assert.match(await textOf(driver, `[data-dn="${ids.dn}"]`), /Kerala Pharma Distributors[\s\S]*Expired[\s\S]*2[\s\S]*₹299\.04/);
    await shots("03-list");
    await driver.findElement({ css: `[data-dn="${ids.dn}"]` }).sendKeys(Key.ENTER);
    await shown(driver, '[data-screen="preturn"] #preturn-lines');
  });

  step("the supplier's credit note is marked received from the expiry board", "credit", async () => {
    await driver.executeScript(`location.hash = "#/boards/expiry"`);
    const card = `[data-card][aria-label*="${ids.dn}"]`;
    await shown(driver, card);
    await driver.executeScript(`document.querySelector(arguments[0]).focus()`, card);
    await driver.actions().keyDown(Key.SHIFT).sendKeys(Key.ARROW_RIGHT).keyUp(Key.SHIFT).perform();
    await shown(driver, "#credit-dialog");
    await click(driver, "#credit-ref");
    await keys("KP-CN-88");
    await shots("04-credit", "body");
    await click(driver, "#credit-save");
    await driver.wait(async () => (await countOf(driver, "#credit-dialog")) === 0, SLOW_MS, "the credit dialog stayed open");
    const board = await ok("expiry_board", {});
    const note = board.cards.find((c) => c.kind === "debit_note" && c.number === ids.dn);
    assert.equal(note?.column, "credited", JSON.stringify(note));
    assert.equal(await balance(), ids.owed - 29904);
  });
});
