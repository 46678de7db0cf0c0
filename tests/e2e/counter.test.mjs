// The counter in the real window, by keys as a cashier works: a bill with a pack line, a loose
// line and a Schedule H line (refused until the doctor and patient are given), paid part cash
// and part UPI, with the stock taken from the batch that expires first; a bill held while the
// next customer is served and recalled; a khata sale to a saved customer; scanned codes, one
// that a medicine carries and one that none does; and the bills list, which finds a bill by its
// number and by the customer's phone and opens it. Screenshots at the smallest window and at
// 1600×1000, in the light and the dark theme.
import { describe } from "node:test";
import assert from "node:assert/strict";
import { Key } from "selenium-webdriver";
import { join } from "node:path";
import { artifacts } from "./driver.mjs";
import { openProgram } from "./program.mjs";
import { SLOW_MS, chainedSteps, click, countOf, countPrints, css, fill, focusedId, gone, prop, setWindowSize, shown, textOf, themedScreenshots, toastSays } from "./screens.mjs";
import { randomUUID } from "node:crypto";
import { medicineInput } from "./shop_fixture.mjs";
import { pressKeys, typeKeys } from "./real_keys.mjs";

const owner = { name: "Meera Menon", username: "meera", password: "counter-owner-7" };
const medicine = (name, fields) => medicineInput(name, { gst_rate_bp: 0, ...fields });

describe("the counter and the bills", () => {
  const app = openProgram({ size: [1024, 680] });
  const { driver, ok } = app;
  const ids = {};
  const step = chainedSteps(() => driver, "counter");

  const shots = (name) => themedScreenshots(driver, `counter-${name}`);
  const keys = (...k) => driver.actions().sendKeys(...k).perform();
  const backTab = () => driver.actions().keyDown(Key.SHIFT).sendKeys(Key.TAB).keyUp(Key.SHIFT).perform();
  const ctrl = (key) => driver.actions().keyDown(Key.CONTROL).sendKeys(key).keyUp(Key.CONTROL).perform();
  const focusOn = (id, why) => driver.wait(async () => (await focusedId(driver)) === id, SLOW_MS, why ?? `${id} is not focused`);
  // Round a dialog with Shift+Tab, then with Tab: after every press the focus is still inside it.
  const staysInside = async (dialog, presses = 12) => {
    for (const back of [true, false]) {
      for (let i = 0; i < presses; i++) {
        if (back) await backTab();
        else await keys(Key.TAB);
        const inside = await driver.executeScript("return !!document.activeElement?.closest(arguments[0])", dialog);
        assert.ok(inside, `${back ? "Shift+Tab" : "Tab"} ${i + 1} took the focus out of ${dialog} to ${
          await driver.executeScript("return document.activeElement?.outerHTML.slice(0, 120) ?? 'nothing'")}`);
      }
    }
  };
  const typeAndWait = async (text, row) => {
    await keys(text);
    await shown(driver, `#counter-search-list [data-search-row="${row}"]`);
  };
  const total = async () => {
    await driver.wait(async () => !(await driver.executeScript(`return document.body.innerText.includes("checking…")`)), SLOW_MS);
    return textOf(driver, "#counter-total");
  };
  // Each save is told by its own bill number: an earlier save's toast may still be up.
  const savedBill = (n) => toastSays(driver, new RegExp(`Saved \\S+/${String(n).padStart(6, "0")} `));
  const batchUnits = async (medicineId) => {
    const { batches } = await ok("counter_batches", { medicine_id: medicineId });
    return Object.fromEntries(batches.map((b) => [b.batch_no, b.qty_units]));
  };

  step("a shop with stock: two batches of Dolo, a Schedule H antibiotic, a syrup and a saved customer", "stock", async () => {
    // The test's own session (app.token) sets up the shop and reads back what the screens did.
    await app.setUpShop(owner);
    const settings = await ok("get_settings", {});
    await ok("save_settings", { settings: { ...settings, upi_vpa: "sree.medicals@okaxis", upi_payee_name: "Sree Medicals" } });
    await app.signIn();
    // Today's first action, the checklist's first step, takes the keys, not a figure.
    await driver.wait(() => driver.executeScript(`return document.activeElement?.matches("[data-step]")`), SLOW_MS,
      "after signing in the focus is not on Today's first step");
    ids.dolo = await ok("save_medicine", { id: null, input: medicine("Dolo 650 Tab", { barcode: "8901234567890" }) });
    ids.azee = await ok("save_medicine", { id: null, input: medicine("Azee 500 Tab", { schedule: "h", pack_size: 3, rack: "B2" }) });
    ids.syrup = await ok("save_medicine", {
      id: null, input: medicine("Benadryl Syrup", { pack_unit: "bottle", pack_size: 1, loose_unit: "", sell_loose: false, rack: "C1" }),
    });
    const stock = (medicine_id, batch_no, expiry, packs, mrp) =>
      ok("add_opening_stock", { input: { medicine_id, batch_no, expiry, mrp, cost: Math.round(mrp * 0.7), packs, loose: 0 } });
    await stock(ids.dolo, "DL-LATE", "12/2029", 10, 3000);
    await stock(ids.dolo, "DL-EARLY", "06/2028", 5, 3000);
    await stock(ids.azee, "AZ-1", "03/2029", 10, 12000);
    await stock(ids.syrup, "BN-1", "01/2029", 8, 13500);
    ids.asha = await ok("save_customer", {
      id: null,
      input: { name: "Asha Nair", phone: "9847012345", address: "Bank Road", gstin: "", state_code: "", credit_limit: 0, notes: "" },
      opening_due: null,
    });
    ids.asha = ids.asha.id ?? ids.asha;
    await ok("create_rx", {
      request_id: randomUUID(),
      input: {
        source: "phone", customer_id: null, customer_name: "Leela", customer_phone: "", address: "", patient_name: "", prescriber_name: "",
        delivery: "pickup", due_by: "", note: "", lines: [{ medicine_id: ids.syrup, units: 1, note: "" }],
      },
    });
    await click(driver, "#nav-counter");
    await shown(driver, '[data-screen="counter"]');
    assert.equal(await focusedId(driver), "counter-search", "the search box takes the keys at once");
    await shots("empty");
  });

  step("on the first visit after the start, Ctrl+3, 4 and 5 focus the page's search and Ctrl+1 a figure of Today", "first-visits", async () => {
    for (const [digit, search] of [["3", "bills-search"], ["4", "customers-search"], ["5", "board-search"]]) {
      await ctrl(digit);
      await focusOn(search, `Ctrl+${digit} left the focus on ${search === "board-search" ? "the boards" : search}'s page unfocused`);
    }
    await ctrl("1");
    await driver.wait(() => driver.executeScript(`return document.activeElement?.hasAttribute("data-card")`), SLOW_MS, "Today takes no focus");
    await ctrl("2");
    await shown(driver, '[data-screen="counter"]');
    await focusOn("counter-search");
  });

  step("a pack, a loose and a Schedule H line by keys; saving is refused until the doctor and patient are given", "lines", async () => {
    await typeAndWait("dolo", "Dolo 650 Tab");
    await keys(Key.ENTER);
    await driver.wait(async () => (await focusedId(driver)) === "qty-0", SLOW_MS, "the new line's quantity is not focused");
    await keys("1+5", Key.ENTER);
    assert.equal(await focusedId(driver), "counter-search");
    await typeAndWait("azee", "Azee 500 Tab");
    await keys(Key.ENTER);
    await driver.wait(async () => (await focusedId(driver)) === "qty-1", SLOW_MS);
    await keys(Key.ENTER);
    await typeAndWait("benadryl", "Benadryl Syrup");
    await keys(Key.ENTER);
    await driver.wait(async () => (await focusedId(driver)) === "qty-2", SLOW_MS);
    await keys("2", Key.ENTER);
    // 15 tablets of Dolo (₹45), a strip of Azee (₹120), two bottles (₹270).
    assert.equal(await total(), "₹435.00");
    assert.match(await textOf(driver, '[data-line="Dolo 650 Tab"]'), /DL-EARLY/);
    await keys(Key.F10);
    assert.match(await textOf(driver, "#counter-error"), /reason for selling a scheduled medicine|Schedule H/);
    // At the smallest window the page itself never scrolls; the refusal is brought into view.
    assert.ok(await driver.executeScript(`const page = document.querySelector("main").parentElement;
      return page.scrollHeight <= page.clientHeight + 1`), "the counter is taller than the window");
    await driver.wait(() => driver.executeScript(`const r = document.querySelector("#counter-error").getBoundingClientRect();
      return r.top >= 0 && r.bottom <= innerHeight`), SLOW_MS, "the refusal is out of sight");
    // The warning's last words ask for the reason: its field is part of the same alert.
    assert.match(await driver.executeScript(`return document.querySelector("#counter-reason")?.closest('[role="alert"]')?.textContent ?? ""`),
      /^Schedule H medicine on this bill — .*, or give a reason to go ahead withoutReason to go ahead without prescription details$/);
    await shots("refused");

    // The doctor's field follows the customer's: a new doctor is added from what was typed.
    await keys(Key.F4);
    assert.equal(await focusedId(driver), "counter-customer");
    await keys(Key.TAB);
    assert.equal(await focusedId(driver), "counter-doctor");
    assert.equal(await prop(driver, "#counter-doctor", "value"), "No doctor");
    await keys("Rao");
    await shown(driver, '#counter-doctor-list [data-pick="add"][aria-selected="true"]');
    await keys(Key.ENTER);
    await driver.wait(async () => (await prop(driver, "#counter-doctor", "value")) === "Rao", SLOW_MS, "the doctor was not added");
    await keys(Key.TAB, "Meera Nair");
    await total();
    await driver.wait(async () => (await countOf(driver, "#counter-reason")) === 0, SLOW_MS, "the schedule still asks for a reason");
  });

  step("split between cash and UPI, saved with F10; the stock falls in the batch that expires first", "split", async () => {
    const before = await batchUnits(ids.dolo);
    // By keys: F6, back to the Split link, then mode and amount of each row.
    await keys(Key.F6);
    assert.equal(await focusedId(driver), "counter-cash");
    await backTab();
    assert.equal(await focusedId(driver), "counter-mode", "the four modes are one tab stop");
    await backTab();
    assert.equal(await focusedId(driver), "counter-split");
    await keys(Key.ENTER);
    await shown(driver, "#split-amount-1");
    await keys(Key.TAB, Key.TAB, "200", Key.TAB, Key.TAB, Key.TAB, "235");
    assert.equal(await focusedId(driver), "split-amount-1");
    assert.equal(await textOf(driver, "#counter-split-balance"), "Matches the bill");
    assert.equal(await total(), "₹435.00");
    // The UPI part is asked for by the core's link, drawn as a QR code.
    assert.match(await textOf(driver, "#counter-upi-qr"), /Customer scans to pay ₹235\.00\s*to sree\.medicals@okaxis/);
    assert.ok(await driver.executeScript(`return document.querySelector("#counter-upi-qr img").naturalWidth > 0`), "the QR code is drawn");
    await shots("split");
    await keys(Key.F10);
    await savedBill(1);
    await driver.wait(async () => (await textOf(driver, "#counter-started")) === "New bill", SLOW_MS);
    const after = await batchUnits(ids.dolo);
    assert.equal(after["DL-EARLY"], before["DL-EARLY"] - 15);
    assert.equal(after["DL-LATE"], before["DL-LATE"]);
    const page = await ok("list_sales", { query: { limit: 5 } });
    ids.firstBill = page.rows[0].bill_no;
    const bill = await ok("sale_detail", { id: page.rows[0].id });
    assert.deepEqual(bill.payments.map((p) => [p.mode, p.amount]), [["cash", 20000], ["upi", 23500]]);
    assert.equal(bill.sale.party.prescriber_name, "Rao");
  });

  step("a bill is held while the next customer is served, then recalled", "hold", async () => {
    await typeAndWait("dolo", "Dolo 650 Tab");
    await keys(Key.ENTER);
    await driver.wait(async () => (await focusedId(driver)) === "qty-0", SLOW_MS);
    await keys("3", Key.ENTER);
    // The batch picker shows the first bill's fifteen tablets gone from the batch that expires first.
    await keys(Key.F5);
    await shown(driver, '#batch-picker [data-batch="DL-EARLY"]');
    assert.match(await textOf(driver, '#batch-picker [data-batch="DL-EARLY"]'), /3 strips \+ 5 tablets/);
    assert.match(await textOf(driver, '#batch-picker [data-batch="DL-LATE"]'), /10 strips/);
    await keys(Key.ESCAPE);
    await driver.wait(async () => (await countOf(driver, "#batch-picker")) === 0, SLOW_MS, "the picker stays");
    await keys(Key.F7);
    await shown(driver, "#held-bills");
    await click(driver, "#hold-and-new");
    await driver.wait(async () => (await textOf(driver, "#counter-started")) === "New bill", SLOW_MS);
    await typeAndWait("benadryl", "Benadryl Syrup");
    await keys(Key.ENTER);
    await driver.wait(async () => (await focusedId(driver)) === "qty-0", SLOW_MS);
    await keys(Key.ENTER);
    assert.equal(await total(), "₹135.00");
    // Save & print; the header then offers the bill again.
    await countPrints(driver);
    await keys(Key.F9);
    await savedBill(2);
    await driver.wait(() => driver.executeScript("return window.__printed === 1"), SLOW_MS, "Save & print printed nothing");
    assert.match(await textOf(driver, "#counter-reprint"), /^Reprint \S+\/000002$/);
    await click(driver, "#counter-reprint");
    await driver.wait(() => driver.executeScript("return window.__printed === 2"), SLOW_MS, "the reprint printed nothing");
    await shown(driver, "#counter-on-hold");
    await keys(Key.F7);
    await shown(driver, '#held-bills [data-held="Dolo 650 Tab"]');
    await shots("held");
    await keys(Key.ENTER);
    await shown(driver, '[data-line="Dolo 650 Tab"]');
    assert.equal(await prop(driver, "#qty-0", "value"), "3");
    await keys(Key.F2);
    await driver.wait(async () => (await textOf(driver, "#counter-started")) === "New bill", SLOW_MS);
  });

  step("a khata sale to a saved customer shows on the customer's balance", "khata", async () => {
    await keys(Key.F4);
    await keys("asha");
    await shown(driver, '[data-customer-row="Asha Nair"]');
    await keys(Key.ENTER);
    await shown(driver, "#counter-customer-chosen");
    await focusOn("counter-search", "the focus fell to nothing after the customer was picked");
    await keys(Key.F3, "azee");
    await shown(driver, '#counter-search-list [data-search-row="Azee 500 Tab"]');
    await keys(Key.ENTER);
    await driver.wait(async () => (await focusedId(driver)) === "qty-0", SLOW_MS);
    await keys(Key.ENTER);
    await click(driver, "#counter-doctor");
    await keys("rao");
    await shown(driver, '#counter-doctor-list [data-pick="Rao"][aria-selected="true"]');
    await keys(Key.ENTER);
    await keys(Key.F6);
    await backTab();
    // From Cash, Left wraps round to Khata, enabled now that a saved customer is on the bill.
    await keys(Key.ARROW_LEFT);
    await shown(driver, '#counter-payment [data-value="credit"][aria-checked="true"]');
    assert.equal(await driver.executeScript("return document.activeElement?.dataset.value"), "credit");
    await driver.wait(async () => (await countOf(driver, "#counter-reason")) === 0, SLOW_MS, "the doctor is not on the bill");
    assert.equal(await total(), "₹120.00");
    // A photo of the prescription, attached to the bill being made.
    await driver.findElement(css("#counter-rx [data-rx-chooser]")).sendKeys(join(artifacts, "counter-empty-light.png"));
    await shown(driver, '#counter-rx [data-rx-photo="1"]');
    assert.match(await textOf(driver, "#counter-rx [data-rx-strip]"), /Rx 1\s*Add photo/);
    await shots("khata");
    await keys(Key.F10);
    await savedBill(3);
    const customer = await ok("get_customer", { id: ids.asha });
    assert.equal(customer.balance, 12000);
  });

  step("a scanner's code and Enter add that medicine once; a code no medicine carries adds nothing", "scan", async () => {
    // A scanner types the code and Enter at once, well inside the search's wait.
    await keys(Key.F3, "8901234567890", Key.ENTER);
    await driver.wait(async () => (await focusedId(driver)) === "qty-0", SLOW_MS, "the scanned medicine was not added");
    assert.equal(await prop(driver, "#qty-0", "value"), "1");
    await keys(Key.ENTER);
    // Part of Dolo's code: the search finds Dolo by it, but Dolo does not carry this code.
    await keys("8901234", Key.ENTER);
    await toastSays(driver, "No medicine has barcode 8901234");
    assert.equal((await countOf(driver, "[data-line]")), 1);
    assert.equal(await prop(driver, "#counter-search", "value"), "");
    await driver.actions().keyDown(Key.CONTROL).sendKeys(Key.DELETE).keyUp(Key.CONTROL).perform();
    await driver.wait(async () => (await textOf(driver, "#counter-started")) === "New bill", SLOW_MS, "Ctrl+Delete left the line");
  });

  step("F8 finds a bill by its number and opens its return", "return-finder", async () => {
    await keys(Key.F8);
    await shown(driver, "#return-finder");
    await keys(ids.firstBill);
    await shown(driver, `#return-finder [data-found-bill="${ids.firstBill}"]`);
    await shots("return-finder");
    await keys(Key.ENTER);
    await shown(driver, "#return-dialog");
    assert.equal(await textOf(driver, "#return-dialog h2"), `Return on bill ${ids.firstBill}`);
    await keys(Key.ESCAPE);
    await driver.wait(async () => (await countOf(driver, "#return-dialog")) === 0, SLOW_MS, "the dialog stays");
    assert.match(await textOf(driver, '[data-screen="bill"] h1'), new RegExp(ids.firstBill));
  });

  step("the bills list finds a bill by its number and by the customer's phone, and opens it", "bills", async () => {
    await click(driver, "#nav-bills");
    await shown(driver, '[data-screen="bills"]');
    // The global search key finds the page's search box.
    await click(driver, "#bills-today");
    await driver.actions().keyDown(Key.CONTROL).sendKeys("k").keyUp(Key.CONTROL).perform();
    await driver.wait(async () => (await focusedId(driver)) === "bills-search", SLOW_MS, "Ctrl+K does not reach the bills search");
    await shown(driver, `[data-bill="${ids.firstBill}"]`);
    assert.match(await textOf(driver, "#bills-today"), /^Today: 3 bills · ₹690\.00 \(cash ₹335\.00 · UPI ₹235\.00 · card ₹0\.00 · khata ₹120\.00\) · cash in drawer ₹335\.00$/);
    await shots("bills");
    await fill(driver, "#bills-search", ids.firstBill);
    await driver.wait(async () => (await countOf(driver, "[data-bill]")) === 1, SLOW_MS, "the number finds one bill");
    await fill(driver, "#bills-search", "98470");
    // Read in one script: the list may be drawn anew between finding a row and reading it.
    await driver.wait(async () => {
      const rows = await driver.executeScript(`return [...document.querySelectorAll("[data-bill]")].map((r) => r.innerText)`);
      return rows.length === 1 && rows[0].includes("Asha Nair");
    }, SLOW_MS, "the phone finds Asha's bill");
    // From the search box Down reaches the row, and Enter there opens it.
    await keys(Key.ARROW_DOWN);
    await driver.wait(() => driver.executeScript(`return document.activeElement?.hasAttribute("data-bill")`), SLOW_MS,
      "Down from the search box does not reach the rows");
    // The row it is on shows its ring: WebKit paints none on a table row, so its cells carry it.
    assert.match(await driver.executeScript(`return getComputedStyle(document.activeElement.cells[0]).boxShadow`), /inset/,
      "the row the keys are on shows no ring");
    await shots("bills-row");
    await keys(Key.ENTER);
    await shown(driver, '[data-screen="bill"]');
    assert.match(await textOf(driver, "#bill-payments"), /Khata/);
    assert.match(await textOf(driver, "#bill-customer"), /Khata balance now ₹120\.00/);
    assert.equal(await textOf(driver, "#bill-total"), "₹120.00");
    // The photo taken at the counter went with the bill; a saved bill's photo stays.
    await click(driver, '#bill-prescription [data-rx-photo="1"]');
    await shown(driver, "#rx-photo img");
    assert.equal((await countOf(driver, "#rx-photo-remove")), 0);
    await keys(Key.ESCAPE);
    await shots("bill");
  });

  step("the same screens at 1600×1000", "large", async () => {
    await setWindowSize(driver, 1600, 1000);
    await shots("bill-large");
    await click(driver, "#nav-counter");
    await shown(driver, '[data-screen="counter"]');
    // Coming back picks up the held bill; a new one is started beside it.
    await shown(driver, '[data-line="Dolo 650 Tab"]');
    await keys(Key.F2);
    await driver.wait(async () => (await textOf(driver, "#counter-started")) === "New bill", SLOW_MS);
    await typeAndWait("dolo", "Dolo 650 Tab");
    await keys(Key.ENTER);
    await driver.wait(async () => (await focusedId(driver)) === "qty-0", SLOW_MS);
    await keys(Key.ENTER);
    await total();
    await shots("counter-large");
  });
  step("every dialog the counter opens keeps Tab and Shift+Tab inside, and a notice never covers its close button", "dialogs", async () => {
    await setWindowSize(driver, 1024, 680);
    await shown(driver, '[data-line="Dolo 650 Tab"]');
    await keys(Key.F8);
    await shown(driver, "#return-finder");
    await focusOn("return-finder-text");
    await staysInside("#return-finder");
    // A notice raised while the dialog is up (a backup, a print) keeps clear of its close button.
    await driver.executeScript(`window.dispatchEvent(new CustomEvent("tq:toast", { detail: {
      text: "Saved, but printing failed: the printer is not answering. Reprint from Bills.", tone: "warning" } }))`);
    await toastSays(driver, "printing failed");
    await driver.wait(() => driver.executeScript(`
      const close = document.querySelector('#return-finder [aria-label="Close"]').getBoundingClientRect();
      return [...document.querySelectorAll("[data-toast]")].every((t) => {
        const r = t.getBoundingClientRect();
        return r.right <= close.left || r.left >= close.right || r.bottom <= close.top || r.top >= close.bottom;
      });`), SLOW_MS, "the notice covers the dialog's close button");
    await shots("return-finder-notice");
    await keys(Key.ESCAPE);
    await driver.wait(async () => (await countOf(driver, "#return-finder")) === 0, SLOW_MS, "the finder stays");

    await keys(Key.F5);
    await shown(driver, '#batch-picker [data-batch="DL-EARLY"]');
    await staysInside("#batch-picker");
    // The row that Enter would take is plainly marked.
    assert.notEqual(await driver.executeScript(`return getComputedStyle(document.querySelector('#batch-picker [aria-selected="true"]')).boxShadow`), "none");
    await shots("batch-picker");
    await keys(Key.ESCAPE);
    await driver.wait(async () => (await countOf(driver, "#batch-picker")) === 0, SLOW_MS, "the picker stays");

    await keys(Key.F7);
    await shown(driver, "#held-bills");
    await staysInside("#held-bills");
    await keys(Key.ESCAPE);
    await driver.wait(async () => (await countOf(driver, "#held-bills")) === 0, SLOW_MS, "the held bills stay");

    // A new customer saved from the counter's dialog goes on the bill; the focus goes back to the search.
    await keys(Key.F4, "Kiran Rao");
    // An Enter before the search has answered the name would wait for that answer's first customer.
    await shown(driver, '#counter-customer-card [role="listbox"]:not([aria-busy]) [data-customer-row="save"][aria-selected="true"]');
    await keys(Key.ENTER);
    await shown(driver, "#customer-dialog");
    await staysInside("#customer-dialog");
    for (let i = 0; i < 12 && (await focusedId(driver)) !== "customer-name"; i++) await keys(Key.TAB);
    assert.equal(await prop(driver, "#customer-name", "value"), "Kiran Rao");
    await keys(Key.ENTER);
    await shown(driver, "#counter-customer-chosen");
    await focusOn("counter-search", "the focus fell to nothing after the new customer was saved");
  });

  step("a whole sale by keys alone: Enter on the empty search, the cash typed, Enter saves and prints", "cash-keys", async () => {
    await keys(Key.F2);
    await driver.wait(async () => (await textOf(driver, "#counter-started")) === "New bill", SLOW_MS);
    await typeAndWait("benadryl", "Benadryl Syrup");
    await keys(Key.ENTER);
    await focusOn("qty-0");
    await keys(Key.ENTER);
    await focusOn("counter-search");
    assert.equal(await total(), "₹135.00");
    await keys(Key.ENTER);
    await focusOn("counter-cash", "Enter on the empty search does not reach the cash received");
    await countPrints(driver);
    await keys("200");
    assert.equal(await textOf(driver, "#counter-change"), "change ₹65.00");
    await shots("cash-keys");
    await keys(Key.ENTER);
    await toastSays(driver, /Saved \S+ · ₹135\.00 · change ₹65\.00/);
    await driver.wait(() => driver.executeScript("return window.__printed === 1"), SLOW_MS, "Enter in the cash field printed nothing");
  });

  step("a walk-in name still being typed when the cashier leaves the counter stays on the held bill", "walk-in", async () => {
    await driver.wait(async () => (await textOf(driver, "#counter-started")) === "New bill", SLOW_MS);
    await typeAndWait("dolo", "Dolo 650 Tab");
    await keys(Key.ENTER);
    await focusOn("qty-0");
    await keys(Key.ENTER, Key.F4, "Ravi Walkin");
    await ctrl("1");
    await shown(driver, '[data-screen="today"]');
    await ctrl("2");
    await shown(driver, '[data-screen="counter"]');
    await driver.wait(async () => (await prop(driver, "#counter-customer", "value")) === "Ravi Walkin", SLOW_MS, "the walk-in's name was lost");
    await shown(driver, '[data-line="Dolo 650 Tab"]');
  });

  const isFocused = (selector, why) =>
    driver.wait(() => driver.executeScript("return document.activeElement?.matches(arguments[0]) ?? false", selector), SLOW_MS, why);
  // A scanner's digits a few milliseconds apart, then its Enter.
  const scan = async (code) => {
    await typeKeys(driver, code, { delayMs: 5 });
    await pressKeys(driver, "Return");
  };

  step("by real keys: a second scan adds a second pack wherever the focus is, a quantity typed by hand still works", "real-scan", async () => {
    await pressKeys(driver, "F2");
    await driver.wait(async () => (await textOf(driver, "#counter-started")) === "New bill", SLOW_MS);
    await focusOn("counter-search");
    await scan("8901234567890");
    await focusOn("qty-0", "the scanned line's quantity is not focused");
    // The next code comes while the new line's quantity has the focus.
    await scan("8901234567890");
    await driver.wait(async () => (await prop(driver, "#qty-0", "value")) === "2", SLOW_MS,
      `the second scan left the quantity at ${await prop(driver, "#qty-0", "value")}`);
    assert.equal(await countOf(driver, "[data-line]"), 1);
    await focusOn("counter-search");
    assert.equal(await prop(driver, "#counter-search", "value"), "");
    await pressKeys(driver, "Tab");
    await focusOn("qty-0", "Tab from the search does not reach the line's quantity");
    await typeKeys(driver, "3");
    await pressKeys(driver, "Return");
    await focusOn("counter-search");
    assert.equal(await prop(driver, "#qty-0", "value"), "3");
    assert.equal(await total(), "₹90.00");
  });

  step("by real keys: a discount of 105 is marked and never saved; 10 is", "real-discount", async () => {
    await pressKeys(driver, "Tab", "Tab", "Tab");
    await focusOn("disc-0", "three Tabs from the search do not reach the line's Disc %");
    await typeKeys(driver, "105");
    assert.equal(await prop(driver, "#disc-0", "aria-invalid"), "true");
    assert.equal(await total(), "₹81.00", "the bill carries the last discount that read, 10 %");
    await shots("discount-invalid");
    await setWindowSize(driver, 1600, 1000);
    await shots("discount-invalid-large");
    await setWindowSize(driver, 1024, 680);
    await focusOn("disc-0");
    await pressKeys(driver, "F10");
    await driver.wait(async () => (await textOf(driver, "#counter-error")) === "The discount of Dolo 650 Tab must be from 0 to 100", SLOW_MS);
    await focusOn("disc-0", "the refused save does not bring the focus to the field to fix");
    await typeKeys(driver, "100.5");
    assert.equal(await prop(driver, "#disc-0", "aria-invalid"), "true");
    await pressKeys(driver, "F10");
    await driver.wait(async () => (await textOf(driver, "#counter-error")) === "The discount of Dolo 650 Tab must be from 0 to 100", SLOW_MS);
    assert.equal(await countOf(driver, "[data-line]"), 1, "a save went through");
    await typeKeys(driver, "10");
    assert.equal(await total(), "₹81.00");
    await pressKeys(driver, "F10");
    await toastSays(driver, /Saved \S+ · ₹81\.00/);
  });

  step("by real keys: a price check the lock refused is asked again after unlocking, and the focus comes back", "real-lock", async () => {
    await scan("8901234567890");
    await focusOn("qty-0");
    assert.equal(await total(), "₹30.00");
    // Locked within the check's wait: the check is refused as locked.
    await pressKeys(driver, "2", "ctrl+l");
    await shown(driver, '[data-screen="locked"]');
    await isFocused("#lock-password");
    await typeKeys(driver, owner.password);
    await pressKeys(driver, "Return");
    await gone(driver, '[data-screen="locked"]');
    await focusOn("qty-0", "unlocking left the focus nowhere");
    assert.equal(await total(), "₹60.00");
    assert.equal(await countOf(driver, "#counter-error"), 0, "the lock's refusal is still shown");
    await pressKeys(driver, "F10");
    await toastSays(driver, /Saved \S+ · ₹60\.00/);
  });

  step("by real keys: the focus comes back to the search after Reprint, and to the list after dropping a held bill", "real-focus", async () => {
    await focusOn("counter-search");
    await countPrints(driver);
    await pressKeys(driver, "shift+Tab", "shift+Tab");
    await focusOn("counter-reprint", "Shift+Tab from the search does not reach Reprint");
    await pressKeys(driver, "Return");
    await driver.wait(() => driver.executeScript("return window.__printed === 1"), SLOW_MS, "Reprint printed nothing");
    await focusOn("counter-search", "after Reprint the focus is not on the search");

    // The walk-in's bill waits on hold; one more joins it.
    await scan("8901234567890");
    await focusOn("qty-0");
    await pressKeys(driver, "F7");
    await shown(driver, "#held-bills [data-held]");
    const held = await countOf(driver, "#held-bills [data-held]");
    await pressKeys(driver, "Tab");
    await isFocused('#held-bills [aria-label="Drop held bill"]', "Tab from the list does not reach its drop button");
    // The drop asks first. A box open in a driven window holds up the driver's every call, so
    // the page's own question answers yes here and notes what it was asked.
    await driver.executeScript(`window.confirm = (asked) => { window.__asked = asked; return true; }`);
    await pressKeys(driver, "Return");
    assert.equal(await driver.executeScript("return window.__asked"), "Drop this held bill? Nothing was sold, so nothing else changes.");
    await driver.wait(async () => (await countOf(driver, "#held-bills [data-held]")) === held - 1, SLOW_MS, "the held bill was not dropped");
    await shown(driver, "#held-bills");
    await isFocused("#held-bills [role=listbox], #held-bills [aria-label=Close]", "after the drop the focus left the dialog");
    await pressKeys(driver, "Escape");
    await gone(driver, "#held-bills");
  });

  step("by real keys: F5 opens the batch list with the keys in it at once", "real-batch", async () => {
    await pressKeys(driver, "F3");
    await focusOn("counter-search");
    await typeKeys(driver, "benadryl");
    await shown(driver, '#counter-search-list [data-search-row="Benadryl Syrup"]');
    await pressKeys(driver, "Return");
    await focusOn("qty-1");
    await pressKeys(driver, "F5");
    await shown(driver, "#batch-picker");
    await isFocused('#batch-picker [role="listbox"]', "the batch list does not have the keys");
    await pressKeys(driver, "Escape");
    await gone(driver, "#batch-picker");
  });
});

