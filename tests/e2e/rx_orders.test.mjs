// Prescription orders in the real window, as the shop works a phoned-in order: taken on the
// order form (the phone links the saved customer), a photo of the prescription attached, packed
// by scanning each medicine (a medicine not on the order refused), marked ready, billed at the
// counter (the order's photo is on the bill, the order becomes delivered) and seen in Delivered
// on the board; its bill cancelled, the order back on the ready shelf and billed again; then the
// customer's past bill repeated at the counter. Screenshots in the light
// and the dark theme.
import { describe } from "node:test";
import assert from "node:assert/strict";
import { Key } from "selenium-webdriver";
import { join } from "node:path";
import { artifacts } from "./driver.mjs";
import { openProgram } from "./program.mjs";
import { lowContrastTexts } from "./page_checks.mjs";
import { SLOW_MS, chainedSteps, click, countOf, css, fill, focusedId, gone, prop, screenshot, shown, textOf } from "./screens.mjs";
import { medicineInput } from "./shop_fixture.mjs";

const owner = { name: "Meera Menon", username: "meera", password: "rx-orders-owner-7" };
const medicine = (name, fields) => medicineInput(name, { gst_rate_bp: 0, ...fields });
const DOLO_CODE = "8901030012345";
const SYRUP_CODE = "8901030099887";
const OTHER_CODE = "8901030055555";

describe("prescription orders", () => {
  const app = openProgram({ size: [1024, 680] });
  const { driver, ok } = app;
  const ids = {};
  const step = chainedSteps(() => driver, "rx");

  const shots = async (name) => {
    for (const mode of ["light", "dark"]) {
      await driver.executeScript(`document.body.dataset.mode = arguments[0]`, mode);
      assert.deepEqual(await lowContrastTexts(driver, "body"), [], `${name} in the ${mode} theme`);
      await screenshot(driver, `rx-${name}-${mode}`);
    }
    await driver.executeScript(`document.body.dataset.mode = "light"`);
  };
  const keys = (...k) => driver.actions().sendKeys(...k).perform();
  const toastWith = (text) =>
    driver.wait(() => driver.executeScript(`return document.body.innerText.includes(arguments[0])`, text), SLOW_MS, `no “${text}”`);
  // The counter saves only a bill it has finished checking (else it asks to try again).
  const priced = () =>
    driver.wait(async () => !(await driver.executeScript(`return document.body.innerText.includes("checking…")`)), SLOW_MS,
      "the bill is still being checked");
  const checklist = (text) =>
    driver.wait(async () => (await textOf(driver, "#rx-order h3")) === `Packing checklist · ${text}`, SLOW_MS, `the checklist is not at ${text}`);
  const pick = async (field, text, row) => {
    await click(driver, field);
    await keys(text);
    await driver.wait(
      () => driver.executeScript(`return document.querySelector('[role="option"]')?.textContent.includes(arguments[0])`, row),
      SLOW_MS, `${row} is not offered`);
    await keys(Key.ENTER);
  };
  const openBoard = async () => {
    await click(driver, "#nav-boards");
    await click(driver, '[data-tab="rx"]');
  };

  step("a shop with Dolo and a syrup in stock, a third medicine and a saved customer", "stock", async () => {
    await app.setUpShop(owner, { address: "Near KSRTC stand, Aluva", phone: "" });
    await app.signIn();
    ids.dolo = await ok("save_medicine", { id: null, input: medicine("Dolo 650 Tab", { barcode: DOLO_CODE }) });
    ids.syrup = await ok("save_medicine", {
      id: null,
      input: medicine("Benadryl Syrup", { pack_unit: "bottle", pack_size: 1, loose_unit: "", sell_loose: false, rack: "C1", barcode: SYRUP_CODE }),
    });
    ids.azee = await ok("save_medicine", { id: null, input: medicine("Azee 500 Tab", { pack_size: 3, barcode: OTHER_CODE }) });
    const stock = (medicine_id, batch_no, packs, mrp) =>
      ok("add_opening_stock", { input: { medicine_id, batch_no, expiry: "12/2029", mrp, cost: Math.round(mrp * 0.7), packs, loose: 0 } });
    await stock(ids.dolo, "DL-1", 10, 3000);
    await stock(ids.syrup, "BN-1", 8, 13500);
    await stock(ids.azee, "AZ-1", 5, 12000);
    const asha = await ok("save_customer", {
      id: null,
      input: { name: "Asha Nair", phone: "9847012345", address: "Bank Road, Aluva", gstin: "", state_code: "", credit_limit: 0, notes: "" },
      opening_due: null,
    });
    ids.asha = asha.id ?? asha;
    await openBoard();
    await shown(driver, "#rx-board-empty");
    await shots("empty-board");
  });

  step("a phoned-in order for two medicines, the phone linking the saved customer", "form", async () => {
    await click(driver, "#rx-new");
    await shown(driver, "#rx-form");
    await driver.wait(async () => (await focusedId(driver)) === "rx-item-search", SLOW_MS, "the medicine search is not focused");
    await click(driver, "#rx-phone");
    await keys("98470 12345");
    await driver.wait(async () => (await prop(driver, "#rx-customer", "value")) === "Asha Nair", SLOW_MS, "the customer's name is not filled");
    assert.match(await textOf(driver, "#rx-form"), /Linked to the customer list/);
    assert.equal(await prop(driver, "#rx-address", "value"), "Bank Road, Aluva");
    await pick("#rx-item-search", "dolo", "Dolo 650 Tab");
    await pick("#rx-item-search", "benadryl", "Benadryl Syrup");
    await fill(driver, '[aria-label="Dolo 650 Tab packs"]', "2");
    await fill(driver, "#rx-doctor", "Dr. Rao");
    await click(driver, '#rx-form [data-value="home"]');
    await shots("form");
    await click(driver, "#rx-form-save");
    await gone(driver, "#rx-form");
    await shown(driver, "#rx-order");
    const title = await textOf(driver, "#rx-order h2");
    assert.match(title, /^Order \S+/);
    ids.orderNo = title.replace(/^Order /, "");
    const { rows } = await ok("list_customers", { query: { q: "9847012345", dues_only: false, limit: 5, offset: 0 } });
    assert.equal(rows.length, 1);
    const board = await ok("rx_board", {});
    ids.order = board.cards[0].id;
    const detail = await ok("rx_detail", { id: ids.order });
    assert.equal(detail.order.customer_id, ids.asha);
    assert.equal(detail.order.delivery, "home");
    assert.deepEqual(detail.lines.map((l) => [l.name, l.units]), [["Dolo 650 Tab", 20], ["Benadryl Syrup", 1]]);
  });

  step("a photo of the prescription is attached on the order", "photo", async () => {
    await driver.findElement(css("#rx-order [data-rx-chooser]")).sendKeys(join(artifacts, "rx-empty-board-light.png"));
    await shown(driver, '#rx-order [data-rx-photo="1"]');
  });

  step("packed by scanning each medicine; a medicine not on the order is refused; then marked ready", "packing", async () => {
    await click(driver, "#rx-scan");
    await keys(OTHER_CODE, Key.ENTER);
    await toastWith(`${OTHER_CODE} is not on this order`);
    await keys(DOLO_CODE, Key.ENTER);
    await checklist("1/2");
    await keys(SYRUP_CODE, Key.ENTER);
    await checklist("2/2");
    await keys(SYRUP_CODE, Key.ENTER);
    await toastWith("Benadryl Syrup is already ticked");
    await shots("packed");
    await click(driver, "#rx-ready");
    await gone(driver, "#rx-ready");
    assert.equal((await ok("rx_detail", { id: ids.order })).order.status, "ready");
    await keys(Key.ESCAPE);
    await gone(driver, "#rx-order");
    const card = '[data-column="ready"] [data-card]';
    assert.match(await textOf(driver, card), new RegExp(`${ids.orderNo}[\\s\\S]*Asha Nair`));
    await shots("board-ready");
  });

  step("billed at the counter: the order's bill with its photo, saved, and the order delivered", "bill", async () => {
    await click(driver, '[data-column="ready"] [data-card]');
    await shown(driver, "#rx-order");
    await click(driver, "#rx-bill");
    await shown(driver, '[data-screen="counter"]');
    await shown(driver, '[data-line="Dolo 650 Tab"]');
    await shown(driver, '[data-line="Benadryl Syrup"]');
    assert.equal(await prop(driver, "#qty-0", "value"), "2");
    await shown(driver, '#counter-rx [data-rx-photo="1"]');
    await priced();
    // Two strips of Dolo (₹60) and a bottle of syrup (₹135).
    assert.equal(await textOf(driver, "#counter-total"), "₹195.00");
    await shots("counter");
    await keys(Key.F10);
    await toastWith("Saved ");
    await driver.wait(async () => (await textOf(driver, "#counter-started")) === "New bill", SLOW_MS);
    const { order } = await ok("rx_detail", { id: ids.order });
    assert.equal(order.status, "delivered");
    assert.equal(order.bill_total, 19500);
    ids.billNo = order.bill_no;
    const bill = await ok("sale_detail", { id: order.sale_id });
    assert.equal(bill.sale.party.customer_name, "Asha Nair");
    assert.equal(bill.rx.length, 1, "the order's photo went with the bill");
  });

  step("the board shows the order in Delivered with its bill", "delivered", async () => {
    await openBoard();
    const card = '[data-column="delivered"] [data-card]';
    await shown(driver, card);
    assert.match(await textOf(driver, card), new RegExp(`${ids.orderNo}[\\s\\S]*Asha Nair[\\s\\S]*₹195\\.00 billed`));
    await click(driver, card);
    await shown(driver, "#rx-open-bill");
    assert.equal(await textOf(driver, "#rx-value"), "Billed ₹195.00");
    assert.equal((await countOf(driver, "#rx-scan, #rx-bill, #rx-edit")), 0, "a delivered order is closed");
    await shots("delivered-order");
    await keys(Key.ESCAPE);
    await gone(driver, "#rx-order");
    await shots("board-delivered");
  });

  step("the bill is cancelled, the order is back on the ready shelf and billed again", "rebill", async () => {
    const firstBill = ids.billNo;
    await click(driver, '[data-column="delivered"] [data-card]');
    await click(driver, "#rx-open-bill");
    await shown(driver, '[data-screen="bill"]');
    await click(driver, "#bill-cancel");
    await shown(driver, "#cancel-bill");
    await keys("Wrong price charged", Key.ENTER);
    await toastWith(`Cancelled ${firstBill}`);
    await gone(driver, "#cancel-bill");

    await openBoard();
    const ready = '[data-column="ready"] [data-card]';
    await shown(driver, ready);
    assert.match(await textOf(driver, ready), new RegExp(`${ids.orderNo}[\\s\\S]*Asha Nair`));
    await click(driver, ready);
    await shown(driver, "#rx-order");
    await click(driver, "#rx-bill");
    await shown(driver, '[data-screen="counter"]');
    await shown(driver, '[data-line="Benadryl Syrup"]');
    await shown(driver, '#counter-rx [data-rx-photo="1"]');
    await priced();
    assert.equal(await textOf(driver, "#counter-total"), "₹195.00");
    await keys(Key.F10);
    await toastWith("Saved ");
    await driver.wait(async () => (await textOf(driver, "#counter-started")) === "New bill", SLOW_MS);
    const { order } = await ok("rx_detail", { id: ids.order });
    assert.equal(order.status, "delivered");
    assert.notEqual(order.bill_no, firstBill, "a new bill, not the cancelled one");
    ids.billNo = order.bill_no;
    const bill = await ok("sale_detail", { id: order.sale_id });
    assert.equal(bill.sale.status, "posted");
    assert.equal(bill.rx.length, 1, "the order's photo went with the new bill");

    await openBoard();
    const card = '[data-column="delivered"] [data-card]';
    await shown(driver, card);
    assert.match(await textOf(driver, card), new RegExp(`${ids.orderNo}[\\s\\S]*₹195\\.00 billed`));
    await click(driver, card);
    await click(driver, "#rx-open-bill");
    await driver.wait(async () => (await textOf(driver, '[data-screen="bill"] h1')).endsWith(ids.billNo), SLOW_MS,
      "the order does not open its new bill");
    await shots("rebilled");
  });

  step("the customer's past bill is repeated at the counter", "repeat", async () => {
    await click(driver, "#nav-counter");
    await shown(driver, '[data-screen="counter"]');
    await keys(Key.F4, "asha");
    await shown(driver, '[data-customer-row="Asha Nair"]');
    await keys(Key.ENTER);
    await shown(driver, "#counter-customer-chosen");
    await click(driver, "#counter-repeat");
    await toastWith(`Added 2 from ${ids.billNo}`);
    await shown(driver, '[data-line="Dolo 650 Tab"]');
    await shown(driver, '[data-line="Benadryl Syrup"]');
    await shots("repeat");
  });
  step("a walk-in's order by keys alone: Enter walks the form, Shift+Tab stays in it; at the counter the order's name shows", "keys", async () => {
    await openBoard();
    await click(driver, "#rx-new");
    await shown(driver, "#rx-form");
    await driver.wait(async () => (await focusedId(driver)) === "rx-item-search", SLOW_MS, "the medicine search is not focused");
    // Round the whole form backwards and forwards: the focus never leaves it for the board behind.
    for (const back of [true, false]) {
      for (let i = 0; i < 24; i++) {
        if (back) await driver.actions().keyDown(Key.SHIFT).sendKeys(Key.TAB).keyUp(Key.SHIFT).perform();
        else await keys(Key.TAB);
        assert.ok(await driver.executeScript(`return !!document.activeElement?.closest("#rx-form")`), `the focus left the form after ${i + 1} ${back ? "Shift+Tab" : "Tab"}`);
      }
    }
    await click(driver, "#rx-customer");
    const next = async (id) => {
      await keys(Key.ENTER);
      await driver.wait(async () => (await focusedId(driver)) === id, SLOW_MS, `Enter did not move on to ${id}`);
      assert.equal(await countOf(driver, "#rx-form"), 1, "Enter in a middle field took the order");
    };
    await keys("Gopal Menon");
    await next("rx-phone");
    await keys("90000 12345");
    await next("rx-patient");
    await next("rx-doctor");
    await keys("Dr Suresh Rao");
    await next("rx-delivery");
    await next("rx-address");
    await next("rx-due");
    await next("rx-item-search");
    await keys("azee");
    await driver.wait(() => driver.executeScript(`return document.querySelector('[role="option"]')?.textContent.includes("Azee 500 Tab")`), SLOW_MS);
    await keys(Key.ENTER);
    await shown(driver, '[data-form-line="Azee 500 Tab"]');
    // From the emptied search Enter walks the line's fields; Enter in the last field takes the order.
    await keys(Key.ENTER);
    await driver.wait(() => driver.executeScript(`return document.activeElement?.getAttribute("aria-label") === "Azee 500 Tab packs"`), SLOW_MS);
    await keys(Key.ENTER, Key.ENTER);
    assert.equal(await driver.executeScript(`return document.activeElement?.getAttribute("aria-label")`), "Azee 500 Tab note");
    await shots("form-by-keys");
    await keys(Key.ENTER);
    await gone(driver, "#rx-form");
    await shown(driver, "#rx-order");
    await click(driver, "#rx-bill");
    await shown(driver, '[data-screen="counter"]');
    await shown(driver, '[data-line="Azee 500 Tab"]');
    // The order carries both: the name in the field, the phone under it.
    assert.equal(await prop(driver, "#counter-customer", "value"), "Gopal Menon");
    assert.match(await textOf(driver, "#counter-customer-card"), /Walk-in · 9000012345/);
    await priced();
    await keys(Key.F10);
    await toastWith("Saved ");
    const { rows } = await ok("list_sales", { query: { q: "Gopal", limit: 5 } });
    await driver.executeScript(`location.hash = arguments[0]`, `#/bill/${rows[0].id}`);
    // The doctor typed with his title is not given it twice.
    assert.match(await textOf(driver, "#bill-prescription"), /^Dr Suresh Rao/);
    await shots("bill-doctor");
  });
});
