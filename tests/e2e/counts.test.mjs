// A rack counted blind in the real window, by keys and clicks: the count is started from the
// counts list, the count sheet is printed, one batch is found short and one over, the count is
// posted, the stock follows the count and the differences are printed. Every screen is kept as
// a screenshot.
import { describe } from "node:test";
import assert from "node:assert/strict";
import { Key } from "selenium-webdriver";
import { openProgram } from "./program.mjs";
import { lowContrastTexts } from "./page_checks.mjs";
import { chainedSteps, click, countOf, css, fill, gone, screenshot, shown, textOf, toastSays } from "./screens.mjs";
import { medicineInput } from "./shop_fixture.mjs";

const owner = { name: "Meera Menon", username: "meera", password: "counter-owner-7" };
const medicine = (name, rack) => medicineInput(name, { manufacturer: "Sun Pharma", loose_unit: "tab", rack });

describe("a rack is counted blind and posted", () => {
  const app = openProgram();
  const { driver, ok } = app;
  const ids = {};
  const step = chainedSteps(() => driver, "counts");

  const shot = async (name) => {
    assert.deepEqual(await lowContrastTexts(driver, "main"), [], name);
    await screenshot(driver, `counts-${name}`);
  };
  // The print goes to the print window through print_page: counted here, and the laid-out
  // page shown in the window for its screenshot.
  const printed = async (button, name) => {
    // WebKit hands out a new handler object on each look-up: the answer is changed on their
    // shared prototype, once.
    await driver.executeScript(`
      const proto = Object.getPrototypeOf(window.webkit.messageHandlers.rivano);
      if (!proto.__countsPost) {
        proto.__countsPost = proto.postMessage;
        proto.postMessage = function (m) {
          if (m?.cmd !== "print_page") return proto.__countsPost.call(this, m);
          window.__printed++;
          return Promise.resolve('{"ok":true,"value":null}');
        };
      }
      window.__printed = 0;`);
    await click(driver, button);
    await driver.wait(() => driver.executeScript("return window.__printed === 1"), 30_000, "nothing was printed");
    const text = await driver.executeScript(`return document.getElementById("print-root").innerText`);
    await driver.executeScript(`document.getElementById("root").style.display = "none";
      document.getElementById("print-root").style.display = "block";`);
    await screenshot(driver, `counts-${name}`);
    await driver.executeScript(`document.getElementById("root").style.display = "";
      document.getElementById("print-root").style.display = "";`);
    return text;
  };
  const countInto = async (label, packs, loose) => {
    await fill(driver, `[aria-label="${label} packs"]`, packs);
    await fill(driver, `[aria-label="${label} loose"]`, loose);
    await driver.findElement(css(`[aria-label="${label} loose"]`)).sendKeys(Key.ENTER);
  };
  const stockOf = async (medicineId) => (await ok("medicine_detail", { id: medicineId })).batches.map((b) => b.qty_units);

  step("the shop has three medicines in stock, two of them on rack A1", "seed", async () => {
    await app.setUpShop(owner);
    for (const [key, name, rack, batch, packs] of [
      ["amlo", "Amlodac 5 Tab", "A1", "AM1", 3],
      ["cet", "Cetzine 10 Tab", "a1", "CZ1", 2],
      ["dolo", "Dolo 650 Tab", "B2", "DL1", 4],
    ]) {
      ids[key] = await ok("save_medicine", { id: null, input: medicine(name, rack) });
      await ok("add_opening_stock", {
        input: { medicine_id: ids[key], batch_no: batch, expiry: "08/28", mfg_date: null, mrp: 3500, sale: null, cost: 2400, packs, loose: 0 },
      });
    }
    await app.signIn();
  });

  step("a count of rack A1 is started from the counts list", "start", async () => {
    await driver.executeScript(`location.hash = "#/counts"`);
    await shown(driver, '[data-screen="counts"]');
    assert.match(await textOf(driver, "main"), /No counts yet/);
    await shot("list-empty");
    await click(driver, "#new-count-open");
    await shown(driver, "#new-count");
    assert.equal(await driver.findElement(css("#start-count")).isEnabled(), false, "no rack picked yet");
    await click(driver, '#count-rack option[value="A1"]');
    await screenshot(driver, "counts-new-dialog");
    await click(driver, "#start-count");
    await shown(driver, '[data-screen="count"]');
    assert.match(await textOf(driver, "h1"), /Rack A1 · PHSC\/\d{4}\/000001/);
    await shown(driver, '[data-uncounted="AM1"]');
    await shown(driver, '[data-uncounted="CZ1"]');
    assert.equal(await countOf(driver, '[data-uncounted="DL1"]'), 0, "another rack's batch");
    const page = await textOf(driver, "main");
    assert.doesNotMatch(page, /30 tab|3 strips/, "the system's quantity shows before counting");
    await shot("open");
  });

  step("the count sheet lists the rack's batches without their quantities", "sheet", async () => {
    const sheet = await printed("#print-count-sheet", "count-sheet");
    assert.match(sheet, /STOCK COUNT SHEET|Stock count sheet/i);
    assert.match(sheet, /Amlodac 5 Tab/);
    assert.match(sheet, /Cetzine 10 Tab/);
    assert.doesNotMatch(sheet, /Dolo/);
  });

  step("one batch is counted short and one over", "count", async () => {
    await countInto("Amlodac 5 Tab AM1", "2", "5");
    await toastSays(driver, /Amlodac 5 Tab: −5 tabs against the system/);
    await shown(driver, '[data-line="AM1"]');
    await countInto("Cetzine 10 Tab CZ1", "2", "3");
    await shown(driver, '[data-line="CZ1"]');
    await gone(driver, "#uncounted-table");
    assert.equal(await textOf(driver, '[data-line="AM1"] [data-difference]'), "−5 tabs");
    assert.equal(await textOf(driver, '[data-line="CZ1"] [data-difference]'), "+3 tabs");
    // A shortfall's value is money below zero, written as everywhere else.
    assert.equal(await textOf(driver, '[data-line="AM1"] [data-value]'), "₹-17.50");
    assert.equal(await textOf(driver, '[data-line="CZ1"] [data-value]'), "₹10.50");
    assert.equal(await textOf(driver, "#count-short"), "₹17.50");
    assert.equal(await textOf(driver, "#count-extra"), "₹10.50");
    await shot("counted");
  });

  step("posting moves the stock to the count and prints the differences", "post", async () => {
    await click(driver, "#post-count-open");
    await shown(driver, "#post-count");
    assert.match(await textOf(driver, "#post-count"), /2 batches counted\. Stock changes on 2/);
    await screenshot(driver, "counts-post-dialog");
    await click(driver, "#post-count-confirm");
    await toastSays(driver, /Posted PHSC\/\d{4}\/000001 — stock now matches the count/);
    await gone(driver, "#post-count");
    await driver.wait(async () => /Posted /.test(await textOf(driver, "header, main")), 30_000, "not shown as posted");
    await gone(driver, "#post-count-open");
    assert.deepEqual(await stockOf(ids.amlo), [25]);
    assert.deepEqual(await stockOf(ids.cet), [23]);
    assert.deepEqual(await stockOf(ids.dolo), [40], "the other rack is untouched");
    await shot("posted");

    const differences = await printed("#print-differences", "differences");
    assert.match(differences, /Amlodac 5 Tab/);
    assert.match(differences, /−0 \+ 5/);
    assert.match(differences, /\+0 \+ 3/);
    assert.match(differences, /-17\.50/);
    assert.doesNotMatch(differences, /−17\.50/);

    await driver.executeScript(`location.hash = "#/counts"`);
    await shown(driver, '[data-count]');
    assert.match(await textOf(driver, "#counts-table"), /Posted/);
    await shot("list-posted");
  });
});
