// A new shop brings its stock sheet in through the wizard, by keys and clicks: a 50-line CSV
// with two bad lines is read, the batch column the program could not guess is matched by hand,
// the plan shows the two lines, their list is saved as CSV (a cell that would run as a formula
// made plain), the rest is imported, the medicines and their stock are there, and the import is
// undone from the history; a stock statement with a title line above its table is read in its
// columns. Every screen is kept as a screenshot.
import { before, describe } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { openProgram } from "./program.mjs";
import { lowContrastTexts } from "./page_checks.mjs";
import { answerNextFileDialog, chainedSteps, click, countOf, css, fill, prop, screenshot, shown, textOf, themedScreenshots, toastSays } from "./screens.mjs";

const owner = { name: "Meera Menon", username: "meera", password: "counter-owner-7" };
const folder = mkdtempSync(join(tmpdir(), "rivano-imports-"));
const sheet = join(folder, "marg-stock.csv");
const problems = join(folder, "problems.csv");
// The usual export of a billing program: a title line without commas, a blank line, then the table.
const statement = join(folder, "stock-statement.csv");

// 50 lines: line 12 has no MRP, line 30 names a medicine like a formula and has a bad expiry.
function writeSheet() {
  const rows = ["Item Name,Company,Pack,GST,HSN,Code No,Expiry,MRP,Qty"];
  for (let i = 1; i <= 50; i++) {
    const name = i === 29 ? "=HYPERLINK(1)" : `Imported Tab ${i}`;
    const mrp = i === 11 ? "" : `${20 + i}.50`;
    const expiry = i === 29 ? "31/31/2031" : "08/28";
    rows.push(`"${name}",Acme Labs,10's,12,3004,B${i},${expiry},${mrp},${1 + (i % 5)}`);
  }
  writeFileSync(sheet, rows.join("\n"));
  writeFileSync(statement, [
    "STOCK STATEMENT AS ON 31-03-2025",
    "",
    "Item Name,Company,Pack,GST,HSN,Batch No,Expiry,MRP,Qty",
    "Statement Tab 1,Acme Labs,10's,12,3004,S1,08/28,21.50,2",
    "Statement Tab 2,Acme Labs,10's,12,3004,S2,08/28,22.50,3",
  ].join("\r\n"));
}

describe("a stock sheet is imported and undone", () => {
  before(writeSheet);
  const app = openProgram({ size: [1024, 680] });
  const { driver, ok } = app;
  const step = chainedSteps(() => driver, "imports");

  const shot = async (name) => {
    assert.deepEqual(await lowContrastTexts(driver, "main"), [], name);
    await screenshot(driver, `imports-${name}`);
  };
  const answerNextSave = (path) =>
    driver.executeScript(`
      const handler = window.webkit.messageHandlers.rivano_dialog;
      const post = handler.postMessage.bind(handler);
      handler.postMessage = (message) => {
        handler.postMessage = post;
        return message.kind === "save" ? Promise.resolve(JSON.stringify({ ok: true, value: arguments[0] })) : post(message);
      };`, path);
  const chooseColumn = (field, header) => click(driver, `#import-col-${field} option:nth-child(${header + 2})`);

  step("the owner opens the wizard and picks the stock sheet", "preview", async () => {
    await app.setUpShop(owner);
    await app.signIn();

    await driver.executeScript(`location.hash = "#/inventory/import"`);
    await shown(driver, '[data-screen="inventory-import"]');
    assert.match(await textOf(driver, "main"), /No imports yet/);
    await shot("start");
    await answerNextFileDialog(driver, sheet);
    await click(driver, "#import-choose");
    await shown(driver, "#import-check");
    assert.match(await textOf(driver, "main"), /50 lines below it/);
    assert.match(await textOf(driver, "main"), /Medicines are added without stock/, "no batch column guessed: the list only");
    await shot("preview");
  });

  step("stock is asked for and the batch column matched by hand", "mapping", async () => {
    const mainSays = (pattern) =>
      driver.wait(async () => pattern.test(await textOf(driver, "main")), 5_000, `the page does not say ${pattern}`);
    await click(driver, '[aria-label="What to bring in"] [data-value="stock"]');
    assert.match(await textOf(driver, "main"), /Still needed: Batch number/);
    assert.equal(await driver.findElement(css("#import-check")).isEnabled(), false);
    await chooseColumn("batch", 5);
    await mainSays(/All needed columns matched/);
    // The code column picked for loose units by mistake leaves the batch; picked for the batch
    // once more, it must count again, though the batch's select had it as its last pick.
    await chooseColumn("loose", 5);
    await mainSays(/Still needed: Batch number/);
    await chooseColumn("loose", -1);
    await chooseColumn("batch", 5);
    await mainSays(/All needed columns matched/);
    assert.match(await textOf(driver, '[data-column-field="batch"]'), /e\.g\. B1 · B2 · B3/);
    await shot("mapped");
  });

  step("the check shows the two bad lines; their list is saved with the formula made plain", "plan", async () => {
    await click(driver, "#import-check");
    await shown(driver, "#import-plan");
    assert.match(await textOf(driver, "#import-plan"), /New medicines\s*48/i);
    await shown(driver, '[data-issue-line="12"]');
    await shown(driver, '[data-issue-line="30"]');
    assert.equal(await driver.findElement(css("#import-commit")).isEnabled(), false, "errors and the box unticked");
    await driver.executeScript(`document.getElementById("import-plan").scrollIntoView({ block: "start" })`);
    await shot("plan");

    await answerNextSave(problems);
    await click(driver, "#import-save-csv");
    await toastSays(driver, /Saved/);
    const saved = readFileSync(problems, "utf8").replace(/^\uFEFF/, "");
    const lines = saved.split("\r\n");
    assert.equal(lines[0], "Line,Status,Medicine,Problem");
    assert.ok(lines.some((l) => l.startsWith('"30","Needs fixing","\'=HYPERLINK(1)"')), saved);
    assert.ok(!/,"=/.test(saved), "a cell still starts with =");
  });

  step("the rest is imported and the medicines come with their stock", "commit", async () => {
    await click(driver, "#import-leave-out");
    assert.equal(await textOf(driver, "#import-commit"), "Import 48 medicines and 48 batches");
    await click(driver, "#import-commit");
    await shown(driver, "#import-result");
    assert.equal(
      await textOf(driver, "#import-result"),
      "48 new medicines and 48 batches of stock. 2 lines were left out — fix them in the file and import it again; what's already in is skipped.",
    );
    await shown(driver, '[data-import="marg-stock.csv"]');
    await shot("done");
    const page = await ok("list_medicines", { query: { q: "Imported Tab 7", filter: "all", schedule: null, limit: 5, offset: 0 } });
    const tab7 = page.rows.find((m) => m.name === "Imported Tab 7");
    assert.ok(tab7, JSON.stringify(page));
    assert.equal(tab7.stock_units, 30, "3 strips of 10");

    // In the inventory, found by name, with its stock.
    await click(driver, "#import-open-inventory");
    await shown(driver, '[data-screen="inventory"]');
    await fill(driver, '[data-screen="inventory"] [data-search]', "Imported Tab 7");
    await driver.wait(
      async () => (await countOf(driver, '[data-medicine="Imported Tab 7"]')) === 1 &&
        (await countOf(driver, '[data-medicine="Imported Tab 12"]')) === 0,
      30_000, "the search did not narrow to Imported Tab 7");
    const row = await textOf(driver, '[data-medicine="Imported Tab 7"]');
    assert.match(row, /Acme Labs/);
    assert.match(row, /₹27\.50/);
    assert.match(row, /3 strips/);
    await shot("inventory");
    await driver.executeScript(`location.hash = "#/inventory/import"`);
    await shown(driver, '[data-import="marg-stock.csv"]');
  });

  step("the import is undone from the history", "undo", async () => {
    await click(driver, '[data-import="marg-stock.csv"] [data-undo]');
    await shown(driver, "#undo-import");
    await click(driver, "#undo-import-confirm");
    await toastSays(driver, /Import undone/);
    await driver.wait(async () => /Undone/.test(await textOf(driver, '[data-import="marg-stock.csv"]')), 30_000, "not shown as undone");
    const page = await ok("list_medicines", { query: { q: "Imported Tab", filter: "all", schedule: null, limit: 5, offset: 0 } });
    assert.equal(page.total, 0);
    await shot("undone");
  });

  step("a stock statement with a title line above its table is read in columns", "titled", async () => {
    await driver.executeScript(`location.hash = "#/inventory/import"`);
    await shown(driver, '[data-screen="inventory-import"]');
    await answerNextFileDialog(driver, statement);
    await click(driver, "#import-choose");
    await shown(driver, "#import-check");
    assert.equal(await prop(driver, "#import-header-line", "value"), "3");
    assert.match(await textOf(driver, "main"), /2 lines below it/);
    assert.match(await textOf(driver, '[data-column-field="name"]'), /e\.g\. Statement Tab 1 · Statement Tab 2/);
    assert.equal(await countOf(driver, "#import-col-name option"), 10, "nine columns and “not in this file”");
    await shot("titled-statement");
  });
});

// Two files in a row: the second, laid out differently, starts without the first one's source.
describe("the import wizard with two files in a row", () => {
  const sameLayout = join(folder, "marg-again.csv");
  const otherLayout = join(folder, "busy-items.csv");
  before(() => {
    writeFileSync(sameLayout, ["Item Name,Company,Pack,GST,HSN,Code No,Expiry,MRP,Qty", "Again Tab 1,Acme Labs,10's,12,3004,A1,08/28,20.50,3"].join("\n"));
    writeFileSync(otherLayout, ["Product,Maker", "Busy Tab 1,Acme Labs", "Busy Tab 2,Acme Labs"].join("\n"));
  });
  const app = openProgram({ size: [1024, 680] });
  const { driver, ok } = app;
  const step = chainedSteps(() => driver, "imports-two");

  step("a file with a layout remembered under a source, then one with a new layout", "two-files", async () => {
    // The shop of the suite above when it ran first in this data folder, else a new one.
    if ((await ok("boot_status")).needs_setup) await app.setUpShop(owner);
    else app.token = await app.logIn(owner);
    // An earlier import of this layout, from "Marg".
    const p = await ok("import_preview", { path: sheet, sheet: null, header_line: null });
    const settings = {
      path: sheet, file_sha256: p.file_sha256, sheet: null, header_line: p.header_line, date_order: p.date_order,
      columns: p.columns.filter((c) => !["batch", "expiry", "mrp", "qty", "loose", "sale", "cost"].includes(c.field)),
      add_stock: false, qty_in_units: false, default_gst_bp: 1200, default_hsn: "3004", source: "Marg",
    };
    await ok("import_commit", { settings, leave_out_errors: true });
    await app.signIn(owner);
    await driver.executeScript(`location.hash = "#/inventory/import"`);

    await answerNextFileDialog(driver, sameLayout);
    await click(driver, "#import-choose");
    await shown(driver, "#import-check");
    assert.match(await textOf(driver, "main"), /Columns matched as last time \(Marg\)/);
    assert.equal(await prop(driver, "#import-source", "value"), "Marg");
    await themedScreenshots(driver, "imports-two-remembered");

    await answerNextFileDialog(driver, otherLayout);
    await click(driver, "#import-choose-another");
    await driver.wait(async () => /busy-items\.csv/.test(await textOf(driver, "main")), 30_000, "the second file was not read");
    assert.doesNotMatch(await textOf(driver, "main"), /Columns matched as last time/);
    assert.equal(await prop(driver, "#import-source", "value"), "", "the first file's source stays for a new layout");
    await themedScreenshots(driver, "imports-two-new-layout");
  });
});
