// Returns, the same-day cancellation and the day close in the real window, by keys and clicks.
// A customer's bill comes back in parts through the bill page's return dialog: the first part
// in cash after the khata was paid off, the rest (less what another counter took back
// meanwhile) off the khata a later bill put there; today's other bill is cancelled from its
// page and its stock is back; the drawer is counted ₹50 short (refused without a note, closed
// with one), the backup offered after the close is taken, and the day is closed again. Each
// close's slip goes through the print window into a PDF that holds the slip alone, on the roll.
// A syrup sold only by the whole bottle comes back by the bottle.
import { before, describe } from "node:test";
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";
import { mkdirSync, rmSync } from "node:fs";
import { join } from "node:path";
import { artifacts, invoke } from "./driver.mjs";
import { openProgram } from "./program.mjs";
import { Key } from "selenium-webdriver";
import { chainedSteps, click, countOf, countPrints, fill, focusedId, gone, prop, setWindowSize, shown, textOf, themedScreenshots, toastSays } from "./screens.mjs";
import { medicineInput } from "./shop_fixture.mjs";
import { pressKeys } from "./real_keys.mjs";
import { assertOnlyTheDocument, keepPicture, pdfLines, pdfPages, pdfText, printingIntoFile, takePrintedFile, whiteShare } from "./printed.mjs";

const owner = { name: "Meera Menon", username: "meera", password: "counter-owner-7" };
const medicine = medicineInput("Dolo 650", { salt: "Paracetamol 650mg", gst_rate_bp: 0 });

describe("returns, a cancelled bill and the day close", () => {
  const out = join(artifacts, "returns-pdf");
  const printFile = join(out, "print-window.pdf");
  before(() => mkdirSync(out, { recursive: true }));
  // The smallest window the program allows, where the dialogs and the day close must still fit.
  const app = openProgram({ size: [1024, 680], env: printingIntoFile(printFile) });
  const { driver, ok } = app;
  let medicineId = "";
  let firstBill;
  const step = chainedSteps(() => driver, "returns");

  const stockUnits = async () => (await ok("medicine_detail", { id: medicineId })).medicine.stock_units;
  // The inventory list shows this much Dolo in stock.
  const inventoryShows = async (expected) => {
    await click(driver, "#nav-inventory");
    const cell = '[data-medicine="Dolo 650"] td:nth-child(3)';
    let text = "";
    await driver.wait(async () => {
      text = await driver.executeScript(`return document.querySelector(arguments[0])?.textContent ?? ""`, cell);
      return text === expected;
    }, 20_000).catch(() => assert.fail(`the inventory shows “${text}” of Dolo 650, not “${expected}”`));
  };
  const sell = (units, payments, customerId = null, medicine_id = medicineId) =>
    ok("post_bill", {
      input: {
        request_id: randomUUID(),
        party: {
          customer_id: customerId, customer_name: "", customer_phone: "", customer_address: "", customer_gstin: "",
          customer_state: "", patient_name: "", patient_address: "", prescriber_id: null, prescriber_name: "",
          prescriber_reg: "", rx_note: "",
        },
        lines: [{ medicine_id, units }],
        payments,
      },
    });
  const openBill = async (bill, more = "") => {
    await driver.executeScript(`location.hash = arguments[0]`, `#/bill/${bill.sale.id}${more}`);
    await shown(driver, `[data-screen="bill"] [data-bill-line]`);
  };
  // Waits for a toast that reads `expected` (a text or a pattern) among those shown.
  const toast = (expected) => toastSays(driver, expected, 60_000);
  const focusOn = (id, why) => driver.wait(async () => (await focusedId(driver)) === id, 20_000, why);
  // Dialogs stand outside the page's main area, so the whole window is checked.
  const shots = (name) => themedScreenshots(driver, name, "body");
  // The `n`th slip printed, from the print window's file: the slip alone, on one page of the
  // 80 mm roll, white around it (no dialog's backdrop over it).
  const printedSlip = async (n, name) => {
    await driver.wait(() => driver.executeScript(`return window.__printed === ${n}`), 60_000, `slip ${n} was not printed`);
    const path = await takePrintedFile(printFile, join(out, `${name}.pdf`));
    keepPicture(path, `returns-${name}`, 60);
    const pages = pdfPages(path);
    assert.equal(pages.length, 1, JSON.stringify(pages));
    assert.equal(pages[0].w, 80);
    assertOnlyTheDocument(pdfText(path), name);
    assert.ok(whiteShare(path) > 0.8, `${name}: the page is greyed (${whiteShare(path)} white)`);
    return pdfLines(path);
  };

  step("a shop with stock and a customer who owes nothing", "setup", async () => {
    await app.setUpShop(owner);
    medicineId = await ok("save_medicine", { id: null, input: medicine });
    await ok("add_opening_stock", {
      input: { medicine_id: medicineId, batch_no: "DL2401", expiry: "12/2099", mrp: 3000, cost: 2000, packs: 10, loose: 0 },
    });
    await app.signIn();
  });

  step("part of a bill comes back in cash once the khata is paid off", "cash-return", async () => {
    const asha = await ok("save_customer", { id: null, input: { name: "Asha Nair", phone: "9847012345" } });
    // ₹60 of twenty tablets paid, ₹60 put on the khata, which Asha then pays off.
    firstBill = await sell(20, [{ mode: "cash", amount: 3000 }, { mode: "credit", amount: 3000 }], asha.id);
    await ok("collect_khata", { input: { request_id: randomUUID(), customer_id: asha.id, amount: 3000, mode: "cash" } });
    firstBill.customer = asha.id;

    // The counter's return finder opens this route: the dialog opens by itself.
    await openBill(firstBill, "/return");
    await shown(driver, "#return-dialog");
    assert.equal(await textOf(driver, "#return-dialog h2"), `Return on bill ${firstBill.sale.bill_no}`);
    await fill(driver, "#return-units-0", "2.5");
    assert.equal(await prop(driver, "#return-units-0", "aria-invalid"), "true");
    assert.equal(await prop(driver, "#return-save", "disabled"), true, "a broken entry never saves");
    await fill(driver, "#return-units-0", "8");
    await shown(driver, "#return-quote");
    assert.equal(await textOf(driver, "#return-total"), "₹24.00");
    assert.match(await textOf(driver, "#return-refund"), /Hand back ₹24\.00 by/);
    assert.equal(await prop(driver, "#return-save", "disabled"), true, "no reason yet");
    await click(driver, "#return-dialog button.rounded-full");
    await driver.wait(async () => !(await prop(driver, "#return-save", "disabled")), 20_000, "save stays off");
    await shots("returns-dialog-cash");
    await countPrints(driver);
    await driver.executeScript(`document.querySelector("#return-save").focus()`);
    await pressKeys(driver, "Return");
    await toast(/Saved PHR\/\d{4}\/000001 · hand back ₹24\.00/);
    await gone(driver, "#return-dialog");
    // The route opened the dialog: the page's Return, still offered, takes the keys after it.
    await focusOn("bill-return", "after Save return the focus is not on the bill's Return");
    await driver.wait(() => driver.executeScript("return window.__printed === 1"), 20_000, "the return note was not printed");
    assert.match(await driver.executeScript(`return document.querySelector("#print-root [data-slip=return]")?.textContent ?? ""`),
      /SALE RETURN.*Against bill/);
  });

  step("the rest comes off the khata a later bill put there", "khata-return", async () => {
    await sell(10, [{ mode: "credit", amount: 3000 }], firstBill.customer);
    await openBill(firstBill);
    assert.match(await textOf(driver, '[data-bill-line="Dolo 650"]'), /8 tablets back/);
    await driver.actions().sendKeys(Key.F8).perform();
    await shown(driver, "#return-dialog");
    // Meanwhile another counter takes two tablets back, off the khata: the dialog still offers twelve.
    const other = { request_id: randomUUID(), sale_id: firstBill.sale.id, lines: [{ line: 0, units: 2, restock: true }],
      reason: "Extra quantity", refund_mode: "cash", expected_total: null };
    const quoted = await ok("quote_return", { input: other });
    await ok("post_return", { input: { ...other, expected_total: quoted.totals.total } });
    await click(driver, "#return-everything");
    assert.equal(await prop(driver, "#return-units-0", "value"), "12");
    assert.match(await textOf(driver, "#return-error"), /^Dolo 650: only 1 strip can come back$/);
    await fill(driver, "#return-units-0", "10");
    await shown(driver, "#return-quote");
    assert.equal(await textOf(driver, "#return-to-khata"), "₹24.00");
    assert.equal(await textOf(driver, "#return-refund"), "Hand back ₹6.00 by");
    await click(driver, '#return-dialog [data-value="upi"]');
    await fill(driver, "#return-reason", "Doctor changed the medicine");
    await shots("returns-dialog-khata");
    await click(driver, "#return-save");
    await toast(/Saved PHR\/\d{4}\/000003 · hand back ₹6\.00/);
    await driver.wait(() => driver.executeScript("return window.__printed === 2"), 20_000, "the second return note was not printed");
    const customer = await ok("get_customer", { id: firstBill.customer });
    assert.equal(customer.balance, 0);
    // Everything is back: no Return; the cancellation is refused with the core's reason.
    await shown(driver, '#bill-returns [data-bill-return$="000003"]');
    assert.equal((await countOf(driver, "#bill-return")), 0);
    assert.match(await textOf(driver, "#bill-returns"), /Dolo 650 ×10 — Doctor changed the medicine/);
    await click(driver, "#bill-cancel");
    await toast("Medicines already came back on this bill. Return the rest instead.");
    await shots("returns-bill-page");
  });

  step("today's wrong bill is cancelled from its page and its stock is back", "cancel", async () => {
    const before = await stockUnits();
    const wrong = await sell(15, [{ mode: "cash", amount: 4500 }]);
    assert.equal(await stockUnits(), before - 15);
    // Ninety tablets less the fifteen, as the list first shows it.
    await inventoryShows("7 strips + 5 tablets");
    await openBill(wrong);
    await countPrints(driver);
    await driver.executeScript(`document.querySelector("#bill-print").focus()`);
    await pressKeys(driver, "Return");
    await driver.wait(() => driver.executeScript("return window.__printed === 1"), 20_000, "Print printed nothing");
    await focusOn("bill-print", "after printing the focus is not on Print");
    await click(driver, "#bill-cancel");
    await shown(driver, "#cancel-bill");
    assert.equal(await prop(driver, "#cancel-bill-confirm", "disabled"), true, "no reason yet");
    await click(driver, '#cancel-bill [aria-pressed="false"]:nth-child(2)');
    assert.equal(await prop(driver, "#cancel-reason", "value"), "Billed twice");
    await shots("returns-cancel-dialog");
    await driver.executeScript(`document.querySelector("#cancel-reason").focus()`);
    await pressKeys(driver, "Return");
    await toast(`Cancelled ${wrong.sale.bill_no}. Stock and khata are back as before.`);
    await gone(driver, "#cancel-bill");
    assert.equal(await textOf(driver, '[data-screen="bill"] [role="alert"]'), "Cancelled: Billed twice");
    assert.equal((await countOf(driver, "#bill-cancel, #bill-return")), 0);
    await focusOn("bill-print", "after the cancellation the focus is not on Print");
    assert.equal(await stockUnits(), before);
    await inventoryShows("9 strips");
  });

  step("a drawer short by ₹50 is refused without a note and closed with one", "close", async () => {
    rmSync(printFile, { force: true });
    await countPrints(driver, { intoFile: true });
    await driver.executeScript(`location.hash = "#/day-close"`);
    await shown(driver, '[data-screen="day-close"] [data-close-form]');
    // Bills of ₹60 + ₹30 cash; ₹30 collected in cash; ₹24 handed back in cash; the cancelled bill counts nowhere.
    assert.equal(await textOf(driver, "#dc-bills"), "2");
    assert.equal(await textOf(driver, "#dc-net"), "₹36.00");
    await fill(driver, "#dc-opening", "500");
    await fill(driver, "#dc-counted", "486");
    assert.match(await textOf(driver, "#dc-difference"), /Short\s*₹50\.00/);
    await fill(driver, "#dc-kept", "400");
    await shots("dayclose-short");
    await click(driver, "#dc-submit");
    assert.equal(await textOf(driver, "#dc-error"), "The drawer is short by ₹50.00 — say why in the note");
    await fill(driver, "#dc-note", "Change given twice to one customer");
    await click(driver, "#dc-submit");
    await toast("Day closed — short by ₹50.00");
    // The backup question follows the slip and is never printed on it.
    const slip = await printedSlip(1, "day-close-slip");
    for (const line of ["DAYCLOSE", "Bills2", "Short50.00", "Counted486.00"]) {
      assert.ok(slip.includes(line), `${line} in ${slip.join(" | ")}`);
    }
    assert.ok(slip.join("").includes("Note:Changegiventwicetoonecustomer"), slip.join(" | "));
    await shown(driver, "#backup-offer");
    await shots("dayclose-backup-offer");
    await click(driver, "#backup-offer-run");
    await toast("Backed up and checked");
    await gone(driver, "#backup-offer");
    await gone(driver, '[data-backup-alert="stale"]');
    await shown(driver, "[data-closed-card]");
    assert.equal(await textOf(driver, "#dc-closed-variance"), "₹50.00");
    await shots("dayclose-closed");
  });

  step("the day is closed again with the missing note found", "reclose", async () => {
    await click(driver, "#dc-close-again");
    assert.equal(await prop(driver, "#dc-counted", "value"), "486");
    await fill(driver, "#dc-counted", "536");
    await fill(driver, "#dc-note", "₹50 found under the cash tray");
    assert.match(await textOf(driver, "#dc-difference"), /Matches/);
    await click(driver, "#dc-submit");
    await toast("Day closed — the drawer matches");
    const slip = await printedSlip(2, "day-close-slip-again");
    assert.ok(slip.join("").includes("(closedagain)"), slip.join(" | "));
    assert.ok(slip.includes("Matches0.00"), slip.join(" | "));
    await shown(driver, "#backup-offer");
    // Declined by Escape: the toast above may cover the dialog's close button.
    await pressKeys(driver, "Escape");
    await gone(driver, "#backup-offer");
    await focusOn("dc-print", "after the backup offer the focus is not on the closed day's Print slip");
    await shown(driver, "[data-closed-card]");
    assert.match(await textOf(driver, "[data-closed-card]"), /closed again/);
    assert.match(await textOf(driver, "#dc-past"), /· again/);
    await shots("dayclose-reclosed");
    await setWindowSize(driver, 1600, 1000);
    await shots("dayclose-reclosed-large");
  });

  step("a syrup sold only by the whole bottle comes back by the bottle", "whole-packs", async () => {
    const syrup = await ok("save_medicine", {
      id: null,
      input: medicineInput("Benadryl Syrup", { gst_rate_bp: 0, pack_unit: "bottle", pack_size: 150, loose_unit: "ml", sell_loose: false }),
    });
    await ok("add_opening_stock", {
      input: { medicine_id: syrup, batch_no: "BN1", expiry: "12/2099", mrp: 13500, cost: 9000, packs: 4, loose: 0 },
    });
    const bill = await sell(300, [{ mode: "cash", amount: 27000 }], null, syrup);
    const oneMl = await invoke(driver, "quote_return", {
      token: app.token,
      input: { request_id: randomUUID(), sale_id: bill.sale.id, lines: [{ line: 0, units: 1, restock: true }], reason: "",
        refund_mode: "cash", expected_total: null },
    });
    assert.equal(oneMl.error?.message, "Benadryl Syrup is sold in whole bottles of 150 — return whole bottles", JSON.stringify(oneMl));

    await openBill(bill, "/return");
    await shown(driver, "#return-dialog");
    assert.match(await textOf(driver, '[data-return-line="0"]'), /2 bottles[\s\S]*bottle/);
    assert.equal(await prop(driver, "#return-units-0", "max"), "2");
    await fill(driver, "#return-units-0", "3");
    assert.equal(await prop(driver, "#return-units-0", "aria-invalid"), "true", "more bottles than were sold");
    await fill(driver, "#return-units-0", "1");
    await shown(driver, "#return-quote");
    await driver.wait(async () => (await textOf(driver, "#return-total")) === "₹135.00", 20_000, "one bottle is not ₹135.00");
    await fill(driver, "#return-reason", "Not needed any more");
    await shots("returns-whole-bottle");
    await click(driver, "#return-save");
    await toast(/Saved PHR\/\d{4}\/000004 · hand back ₹135\.00/);
    await gone(driver, "#return-dialog");
    assert.equal((await ok("medicine_detail", { id: syrup })).medicine.stock_units, 450, "one bottle of 150 ml back on the shelf");
  });
});
