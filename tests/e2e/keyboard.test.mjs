// Keys reach only what is in front, pressed as a keyboard presses them (X key events on the
// suite's display, so Shift+Tab reaches the page as the web view really delivers it): every
// dialog, the medicine drawer and the lock screen keep Tab and Shift+Tab inside, from the last
// stop to the first and back, and no page shortcut acts behind them; a focused button or link
// keeps its Enter on Inventory; Ctrl+S in the purchase's New medicine form saves the medicine
// and posts nothing; and the page's questions are the system's yes/no box, answered by keys.
import { describe } from "node:test";
import assert from "node:assert/strict";
import { artifacts } from "./driver.mjs";
import { openProgram } from "./program.mjs";
import { answerConfirm, confirmBox, displayShot, pressKeys, pressKeysNow, typeKeys } from "./real_keys.mjs";
import { SLOW_MS, chainedSteps, click, countOf, fill, focusedId, gone, prop, setWindowSize, shown, textOf } from "./screens.mjs";
import { medicineInput } from "./shop_fixture.mjs";

const owner = { name: "Meera Menon", username: "meera", password: "counter-owner-7" };

describe("keys reach only what is in front", () => {
  const app = openProgram();
  const { driver, ok } = app;
  const ids = {};
  const step = chainedSteps(() => driver, "keyboard");

  const hash = () => driver.executeScript("return location.hash");
  const focus = (selector) => driver.executeScript(`document.querySelector(arguments[0]).focus()`, selector);
  // What has the focus, told apart: its id, else its label or text.
  const focused = () => driver.executeScript(`
    const el = document.activeElement;
    return el?.id || el?.getAttribute("aria-label") || el?.textContent?.trim() || el?.tagName || "";`);
  // The first and the last tab stop of the layer in front, read as focused() tells them.
  const stops = (layer) => driver.executeScript(`
    const stops = [...document.querySelector(arguments[0]).querySelectorAll("a[href], button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex='0']")]
      .filter((el) => el.tabIndex >= 0 && el.checkVisibility());
    const name = (el) => el.id || el.getAttribute("aria-label") || el.textContent.trim();
    return [name(stops[0]), name(stops[stops.length - 1])];`, layer);

  // Shift+Tab from the layer's first stop reaches its last, and Tab from there the first again.
  const wraps = async (layer, first, last) => {
    assert.deepEqual(await stops(layer), [first, last], `the stops of ${layer}`);
    await driver.executeScript(`
      const name = (el) => el.id || el.getAttribute("aria-label") || el.textContent.trim();
      [...document.querySelector(arguments[0]).querySelectorAll("button, a[href], input")].find((el) => name(el) === arguments[1]).focus();`, layer, first);
    assert.equal(await focused(), first);
    await pressKeys(driver, "shift+Tab");
    assert.equal(await focused(), last, `Shift+Tab from the first stop of ${layer}`);
    await pressKeys(driver, "Tab");
    assert.equal(await focused(), first, `Tab from the last stop of ${layer}`);
  };

  step("a new shop with a medicine in stock and one without, signed in", "setup", async () => {
    await app.setUpShop(owner);
    ids.dolo = await ok("save_medicine", { id: null, input: medicineInput("Dolo 650 Tab") });
    await ok("add_opening_stock", { input: { medicine_id: ids.dolo, batch_no: "DL-1", expiry: "12/2029", mrp: 3000, cost: 2100, packs: 10, loose: 0 } });
    ids.pan = await ok("save_medicine", { id: null, input: medicineInput("Pan 40 Tab", { pack_size: 15 }) });
    await app.signIn();
  });

  step("the starter list keeps Shift+Tab and Tab inside, and the sidebar's keys wait behind it", "starter", async () => {
    await click(driver, "#nav-inventory");
    await click(driver, "#inventory-starter");
    await shown(driver, "#starter-add");
    assert.match(await textOf(driver, "#starter-add"), /^Add \d+ medicines$/);
    await wraps('[role="dialog"]', "Close", "starter-add");
    await pressKeys(driver, "ctrl+2");
    assert.equal(await hash(), "#/inventory", "Ctrl+2 went to the counter from under the dialog");
    await pressKeys(driver, "Escape");
    await gone(driver, '[role="dialog"]');
    assert.equal(await focusedId(driver), "inventory-starter", "the focus went back to the button that opened it");
  });

  step("with medicines listed, Enter on Add medicine opens the form and Enter on a sidebar link follows it", "enter", async () => {
    await shown(driver, '[data-row][aria-selected="true"]');

    await focus("#inventory-add");
    await pressKeys(driver, "Return");
    await shown(driver, "#medicine-form");
    assert.equal(await countOf(driver, "[data-drawer]"), 0, "Enter on Add medicine opened the selected row");
    await wraps('[role="dialog"]', "Close", "medicine-save");
    await pressKeys(driver, "Escape");
    await gone(driver, "#medicine-form");

    await focus("#nav-counter");
    await pressKeys(driver, "Return");
    await driver.wait(async () => (await hash()) === "#/counter", SLOW_MS, "Enter on the Counter link stayed on Inventory");
    assert.equal(await countOf(driver, "[data-drawer]"), 0);
  });

  step("the medicine drawer keeps Shift+Tab inside, and the list behind takes no key", "drawer", async () => {
    await click(driver, "#nav-inventory");
    await shown(driver, '[data-row="0"][aria-selected="true"]');
    await focus('input[aria-label="Search medicines"]');
    await pressKeys(driver, "Return");
    await shown(driver, "[data-drawer] [data-batch]");
    const [, last] = await stops("[data-drawer]");
    await wraps("[data-drawer]", "Close", last);
    await pressKeys(driver, "Down", "Return");
    assert.equal(await prop(driver, '[data-row="0"]', "ariaSelected"), "true", "ArrowDown moved the selection behind the drawer");
    await pressKeys(driver, "Escape");
    await gone(driver, "[data-drawer]");
  });

  step("locked on the counter, Shift+Tab, typing, Enter and F9 stay on the lock screen", "lock", async () => {
    await click(driver, "#nav-counter");
    await driver.wait(async () => (await focusedId(driver)) === "counter-search", SLOW_MS, "the counter's search is not focused");
    await typeKeys(driver, "dolo");
    await shown(driver, "#counter-search-list [role='option']");
    await pressKeys(driver, "Return");
    await shown(driver, '[data-line="Dolo 650 Tab"]');

    await pressKeys(driver, "ctrl+l");
    await shown(driver, '[data-screen="locked"]');
    await driver.wait(async () => (await focusedId(driver)) === "lock-password", SLOW_MS, "the password is not focused");
    await pressKeys(driver, "shift+Tab");
    assert.equal(await focusedId(driver), "lock-switch-user", "Shift+Tab from the password left the lock screen");
    await typeKeys(driver, "dolo");
    await pressKeys(driver, "F9", "F2", "ctrl+1");
    await pressKeys(driver, "Tab");
    assert.equal(await focusedId(driver), "lock-password", "Tab from the last stop did not come round to the password");
    await typeKeys(driver, "dolo");
    await pressKeys(driver, "Return");
    await shown(driver, "#lock-error");
    await typeKeys(driver, owner.password);
    await pressKeys(driver, "Return");
    await gone(driver, '[data-screen="locked"]');

    assert.equal(await hash(), "#/counter");
    assert.equal(await countOf(driver, "[data-line]"), 1, "a line was added behind the lock, or the bill was dropped");
    assert.equal(await textOf(driver, '[data-screen="counter"]').then((t) => /locked/i.test(t)), false, "F9 tried to save behind the lock");
    assert.equal((await ok("list_sales", { query: { limit: 10 } })).total, 0);
  });

  step("the held bills list keeps its keys to itself, and the counter's F-keys wait", "held", async () => {
    await pressKeys(driver, "F7");
    await shown(driver, "#held-bills");
    await wraps('[role="dialog"]', "Close", "hold-and-new");
    await pressKeys(driver, "F9", "F2");
    await pressKeys(driver, "Escape");
    await gone(driver, "#held-bills");
    assert.equal(await countOf(driver, '[data-line="Dolo 650 Tab"]'), 1, "F2 or F9 acted behind the held bills");
  });

  step("Ctrl+S in the purchase's New medicine form saves the medicine and posts nothing", "new-medicine", async () => {
    const supplier = { name: "Kerala Pharma", contact_person: "", phone: "9847011122", email: "", address: "", gstin: "", state_code: "32", dl_no: "", credit_days: 15, notes: "" };
    ids.supplier = (await ok("save_supplier", { id: null, input: supplier, active: true, opening_due: 0 })).id;
    await driver.executeScript(`location.hash = arguments[0]`, `#/purchase/new/${ids.supplier}`);
    await shown(driver, '[data-screen="purchase-new"]');
    await fill(driver, "#purchase-invoice", "KP-1");
    await fill(driver, "#purchase-item-search", "pan 40");
    await driver.wait(async () => (await textOf(driver, '[role="listbox"]')).includes("Pan 40 Tab"), SLOW_MS, "Pan 40 not found");
    await pressKeys(driver, "Return");
    await shown(driver, '[data-entry-row="Pan 40 Tab"]');
    for (const [column, value] of [["Batch", "PN1"], ["Exp MM/YY", "08/28"], ["MRP", "160"], ["Qty", "5"], ["Rate", "95"]]) {
      await fill(driver, `[aria-label="Pan 40 Tab ${column}"]`, value);
    }
    await driver.wait(async () => (await prop(driver, "#purchase-save", "disabled")) === false, SLOW_MS, "the purchase was not priced");

    await click(driver, "#purchase-new-medicine");
    await shown(driver, "#medicine-form");
    await fill(driver, "#medicine-name", "Zincovit Tab");
    await pressKeys(driver, "ctrl+s");
    await gone(driver, "#medicine-form");
    await shown(driver, '[data-entry-row="Zincovit Tab"]');
    assert.match(await hash(), /^#\/purchase\/new\//, "the purchase was saved from under the form");
    assert.equal((await ok("list_purchases", { query: { limit: 10 } })).total, 0);
  });

  step("leaving the unsaved purchase asks the system's yes/no box: Escape is no, Enter is yes", "confirm", async () => {
    for (const [width, height] of [[1024, 680], [1600, 1000]]) {
      // At the display's top left, so the whole window and the box over it are on the picture.
      await driver.manage().window().setRect({ x: 0, y: 0 });
      await setWindowSize(driver, width, height);
      for (const mode of ["light", "dark"]) {
        await driver.executeScript(`document.body.dataset.mode = arguments[0]`, mode);
        await pressKeysNow("ctrl+1");
        const box = await confirmBox();
        assert.equal(box.title, "Orvanta Crest");
        await displayShot(box, artifacts, `keyboard-leave-purchase-${width}-${mode}`);
        await answerConfirm(box, "Escape");
        assert.match(await hash(), /^#\/purchase\/new\//, "no answered as yes");
        assert.equal(await countOf(driver, "[data-entry-row]"), 2);
      }
    }
    await driver.executeScript(`document.body.dataset.mode = "light"`);
    await pressKeysNow("ctrl+1");
    await answerConfirm(await confirmBox(), "Return");
    await driver.wait(async () => (await hash()) === "#/home", SLOW_MS, "yes did not leave the purchase");
  });
});
