// The owner's stock in the real window: the starter list taken whole, a medicine added (a
// refusal shown at the field it is about), opening stock with a typed expiry, a correction
// that asks for more than the batch holds first, a batch edit, and the medicine found again
// by its barcode and by two letters of its composition. Then a list of over 500 medicines: shown
// in full with "Show more", scrolled to its end, and a medicine far down opened by keys while
// only the rows in view are drawn. Screens are kept in both themes.
import { describe } from "node:test";
import assert from "node:assert/strict";
import { Key } from "selenium-webdriver";
import { openProgram } from "./program.mjs";
import { lowContrastTexts } from "./page_checks.mjs";
import { SLOW_MS, chainedSteps, click, countOf, fill, focusedId, gone, present, prop, screenshot, setWindowSize, shown, textOf, toastSays } from "./screens.mjs";
import { medicineInput } from "./shop_fixture.mjs";

const owner = { name: "Meera Menon", username: "meera", password: "counter-owner-7" };
const barcode = "8901234500017";
const LONG = 520;
// A dialog, not the medicine drawer (a modal layer too) under it.
const DIALOG = '[role="dialog"]:not([data-drawer])';
const longName = (n) => `Kalzivit D3 ${String(n).padStart(3, "0")}`;

describe("inventory", () => {
  const app = openProgram();
  const { driver } = app;
  const step = chainedSteps(() => driver, "inventory");

  const shots = async (name, root = "main") => {
    assert.deepEqual(await lowContrastTexts(driver, root), [], `${name} in the light theme`);
    await screenshot(driver, `inventory-${name}-light`);
    await driver.executeScript(`document.body.dataset.mode = "dark"`);
    try {
      assert.deepEqual(await lowContrastTexts(driver, root), [], `${name} in the dark theme`);
      await screenshot(driver, `inventory-${name}-dark`);
    } finally {
      await driver.executeScript(`document.body.dataset.mode = "light"`);
    }
  };
  const toast = async (text) => {
    await toastSays(driver, text);
    // Toasts sit over the page's top right: the next click waits for them to go.
    await gone(driver, "[data-toast]");
  };
  const typeKeys = async (selector, text) => {
    const field = await shown(driver, selector);
    await field.sendKeys(text);
  };
  const block = () => driver.executeScript(`return document.querySelector("[data-block]")?.textContent ?? ""`);
  const rowNames = () => driver.executeScript(`return [...document.querySelectorAll("[data-medicine]")].map((r) => r.dataset.medicine)`);
  // Rows the list holds; only those in view are drawn.
  const loaded = () => driver.executeScript(`return Number(document.querySelector("[data-medicine-table]")?.getAttribute("aria-rowcount") ?? 1) - 1`);
  // The selected row's name when the whole row shows in the window below the table's header, else null.
  const selectedInView = () => driver.executeScript(`
    const box = document.querySelector("[data-medicine-box]");
    const row = box?.querySelector('[data-row][aria-selected="true"]');
    if (!row) return null;
    const b = box.getBoundingClientRect(), r = row.getBoundingClientRect(), h = box.querySelector("thead").getBoundingClientRect();
    const whole = r.top >= h.bottom - 1 && r.bottom <= Math.min(b.bottom, innerHeight) + 1;
    return whole ? row.dataset.medicine : null;`);
  const searchFor = async (text, first) => {
    await fill(driver, 'input[aria-label="Search medicines"]', text);
    await driver.wait(async () => (await rowNames())[0] === first, 30_000, `"${text}" does not find ${first} first`);
    // Typed on a busy machine, a word can be asked in parts: the list answers it whole only once settled.
    await driver.wait(async () => (await countOf(driver, '[data-medicine-box][aria-busy="true"]')) === 0, SLOW_MS, `"${text}" did not settle`);
  };

  step("a new shop starts from the starter list", "starter", async () => {
    await app.setUpShop(owner, { address: "Near KSRTC stand, Aluva", phone: "" });
    await app.signIn();

    await click(driver, "#nav-inventory");
    await shown(driver, '[data-screen="inventory"]');
    assert.match(await textOf(driver, "main"), /No medicines yet/);
    await shots("empty");

    await click(driver, "#inventory-starter");
    await shown(driver, "[data-starter-list] input[type=checkbox]");
    assert.equal(await textOf(driver, "#starter-add"), "Add 105 medicines");
    await shots("starter", DIALOG);
    await click(driver, "#starter-add");
    await toast("Added 105 medicines. Add their stock and MRP from each medicine or a purchase.");
    await gone(driver, DIALOG);
    await driver.wait(async () => (await loaded()) === 100, 30_000, "the list did not fill");
    assert.match(await textOf(driver, "main"), /Show more \(5 left\)/);
  });

  step("a medicine that is already there is refused at its name, then added under another", "add", async () => {
    await click(driver, "#inventory-add");
    await fill(driver, "#medicine-name", "Dolo 650");
    await fill(driver, "#medicine-manufacturer", "Micro Labs");
    await fill(driver, "#medicine-salt", "Nimesulide 100mg");
    await fill(driver, "#medicine-barcode", barcode);
    await fill(driver, "#medicine-reorder-units", "2");
    await driver.switchTo().activeElement().sendKeys(Key.chord(Key.CONTROL, "s"));
    const error = await textOf(driver, '[data-field]:has(#medicine-name) [data-field-error]');
    assert.equal(error, "“Dolo 650” by Micro Labs is already in the list");
    await driver.wait(async () => (await focusedId(driver)) === "medicine-name", 30_000, "the focus did not go to the name");
    await shots("form-refused", DIALOG);

    await fill(driver, "#medicine-name", "Nimulid 100");
    await click(driver, "#medicine-save");
    await toast("Nimulid 100 added");
    // The new medicine's drawer opens.
    await driver.wait(async () => (await textOf(driver, "[data-drawer] h2")) === "Nimulid 100", 30_000, "no drawer");
    assert.match(await textOf(driver, "[data-drawer]"), /No stock yet/);
  });

  step("opening stock with its expiry typed as 08/27", "stock", async () => {
    await click(driver, "#drawer-add-stock");
    await typeKeys("#stock-batch-no", "nx2701");
    assert.equal(await prop(driver, "#stock-batch-no", "value"), "NX2701");
    await typeKeys("#stock-expiry", "08/27");
    await driver.wait(async () => (await textOf(driver, DIALOG)).includes("Usable till 31 Aug 2027"), 30_000, "no expiry hint");
    await fill(driver, "#stock-mrp", "45.50");
    await fill(driver, "#qty-packs", "3");
    await fill(driver, "#qty-loose", "5");
    assert.match(await textOf(driver, "[data-worth]"), /3 strips \+ 5 tablets · worth ₹/);
    await shots("opening-stock", DIALOG);
    // Enter on the last field adds the stock.
    await typeKeys("#qty-loose", Key.ENTER);
    await toast("Added 3 strips + 5 tablets of batch NX2701");
    await shown(driver, '[data-batch="NX2701"]');
    assert.equal(await textOf(driver, "[data-tile-stock]"), "3 strips + 5 tablets");
  });

  step("a correction of more than the batch holds is blocked; a smaller one goes through", "adjust", async () => {
    await click(driver, '[data-batch="NX2701"] [data-action="adjust"]');
    await fill(driver, "#qty-packs", "4");
    await driver.wait(async () => (await block()) === "Only 3 strips + 5 tablets in this batch", 30_000, "no refusal");
    assert.match(await textOf(driver, DIALOG), /After this: not possible/);
    assert.equal(await prop(driver, "#batch-confirm", "disabled"), true);
    await shots("adjust-too-much", DIALOG);

    await fill(driver, "#qty-packs", "1");
    await click(driver, '[role="group"][aria-label="Common reasons"] button:nth-child(2)');
    assert.equal(await prop(driver, "#adjust-reason", "value"), "Counted — shelf had less");
    await click(driver, "#batch-confirm");
    await toast("Stock corrected");
    await driver.wait(async () => (await textOf(driver, "[data-tile-stock]")) === "2 strips + 5 tablets", 30_000, "stock not corrected");
  });

  step("a batch edit corrects the MRP", "batch", async () => {
    await click(driver, '[data-batch="NX2701"] [data-action="edit"]');
    assert.equal(await prop(driver, "#batch-expiry", "value"), "08/27");
    await fill(driver, "#batch-mrp", "44.00");
    await fill(driver, "#batch-sale", "42.00");
    // Enter in a middle field moves on; on the last one it saves.
    await typeKeys("#batch-sale", Key.ENTER);
    await driver.wait(async () => (await driver.executeScript("return document.activeElement?.id")) === "batch-cost", SLOW_MS, "Enter did not move on");
    assert.equal(await present(driver, DIALOG), true);
    await typeKeys("#batch-cost", Key.ENTER);
    await toast("Batch updated");
    await driver.wait(async () => (await textOf(driver, '[data-batch="NX2701"]')).includes("₹44.00"), 30_000, "MRP not shown");
    await click(driver, '[data-tab="history"]');
    assert.match(await textOf(driver, "[data-moves]"), /Correction · batch NX2701/);
    await shots("drawer");
    await driver.switchTo().activeElement().sendKeys(Key.ESCAPE);
    await gone(driver, "[data-drawer]");
  });

  step("found by its barcode and by two letters of its composition", "find", async () => {
    await searchFor(barcode, "Nimulid 100");
    await searchFor("ni", "Nimulid 100");
    await shots("search");
    // The keys move through the rows and open the chosen one.
    await driver.switchTo().activeElement().sendKeys(Key.ENTER);
    await driver.wait(async () => (await textOf(driver, "[data-drawer] h2")) === "Nimulid 100", 30_000, "Enter did not open it");
  });

  step("a list of over 500 is shown in full, scrolled to its end, and a medicine far down opened by keys", "long", async () => {
    await driver.switchTo().activeElement().sendKeys(Key.ESCAPE);
    await gone(driver, "[data-drawer]");
    // The test's own session adds the medicines, as an import would.
    const failed = await driver.executeAsyncScript(`
      const [token, count, base, done] = arguments;
      (async () => {
        for (let n = 1; n <= count; n++) {
          const input = { ...base, name: "Kalzivit D3 " + String(n).padStart(3, "0"), rack: "C" + (n % 9 + 1) };
          const reply = JSON.parse(await window.webkit.messageHandlers.rivano.postMessage({ cmd: "save_medicine", args: { token, id: null, input } }));
          if (!reply.ok) return JSON.stringify(reply);
        }
        return "";
      })().then(done, (e) => done(String(e)));`, app.token, LONG,
      medicineInput("", { manufacturer: "Apex Labs", salt: "Calcium carbonate + Vitamin D3", pack_size: 15 }));
    assert.equal(failed, "");

    await searchFor("kalzivit", longName(1));
    await driver.wait(async () => (await textOf(driver, "[data-medicine-box]")).includes(`Show more (${LONG - 100} left)`), SLOW_MS, "no Show more");
    for (let rows = 100; rows < LONG; rows += 100) {
      await click(driver, "[data-medicine-box] button");
      await driver.wait(async () => (await loaded()) === Math.min(rows + 100, LONG), SLOW_MS, `the list did not grow past ${rows}`);
    }
    assert.equal(await present(driver, "[data-medicine-box] button"), false);
    assert.ok((await rowNames()).length < 60, "rows out of view are drawn");

    await driver.executeScript(`const box = document.querySelector("[data-medicine-box]"); box.scrollTop = box.scrollHeight;`);
    await driver.wait(async () => (await rowNames()).includes(longName(LONG)), SLOW_MS, "the end of the list is not drawn");
    assert.ok((await rowNames()).length < 60, "rows out of view are drawn");
    await shots("long-list-end");

    // From the search box the arrows walk down to the 510th row, which is kept in view.
    const far = 510;
    await click(driver, 'input[aria-label="Search medicines"]');
    // A hundred presses a request: on a busy machine all of them in one outlasts the driver's limit.
    for (let pressed = 0; pressed < far - 1; pressed += 100) {
      await driver.actions().sendKeys(Key.ARROW_DOWN.repeat(Math.min(100, far - 1 - pressed))).perform();
    }
    await driver.wait(async () => (await selectedInView()) === longName(far), SLOW_MS, `${longName(far)} is not selected in view`);
    assert.ok((await rowNames()).length < 60, "rows out of view are drawn");
    await shots("long-list-keys");
    await driver.actions().sendKeys(Key.ENTER).perform();
    await driver.wait(async () => (await textOf(driver, "[data-drawer] h2")) === longName(far), SLOW_MS, "Enter did not open it");
    await driver.actions().sendKeys(Key.ESCAPE).perform();
    await gone(driver, "[data-drawer]");
  });
  step("at the smallest window the list, the drawer and the medicine form are whole", "small", async () => {
    await setWindowSize(driver, 1024, 680);
    await searchFor(barcode, "Nimulid 100");
    await shots("small-list");
    await driver.switchTo().activeElement().sendKeys(Key.ENTER);
    await driver.wait(async () => (await textOf(driver, "[data-drawer] h2")) === "Nimulid 100", SLOW_MS, "Enter did not open it");
    await shots("small-drawer");
    await driver.actions().sendKeys(Key.ESCAPE).perform();
    await gone(driver, "[data-drawer]");
    await click(driver, "#inventory-add");
    await shown(driver, DIALOG);
    await shots("small-form", DIALOG);
    await driver.actions().sendKeys(Key.ESCAPE).perform();
  });
});
