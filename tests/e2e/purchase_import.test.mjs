// A distributor's bill loaded from its xlsx file into the purchase entry, by clicks and keys:
// the file's columns are matched once (two headings the program cannot guess), its lines fill
// the entry, the item the program does not know is matched by hand, and the bill is saved. The
// same supplier's next bill then opens with its columns and that match remembered. Every text
// from the file reaches the screen as plain text. Screenshots in the light and the dark theme.
import { before, describe } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { crc32, deflateRawSync } from "node:zlib";
import { Key } from "selenium-webdriver";
import { openProgram } from "./program.mjs";
import { lowContrastTexts } from "./page_checks.mjs";
import { SLOW_MS, answerNextFileDialog, chainedSteps, click, countOf, fill, gone, prop, screenshot, shown, textOf } from "./screens.mjs";
import { medicineInput } from "./shop_fixture.mjs";

const owner = { name: "Meera Menon", username: "meera", password: "counter-owner-7" };
const SUPPLIER = "Kerala Pharma Distributors";
// The item the shop's list names otherwise; its text looks like markup to show it stays text.
const UNKNOWN = "BECOSULES CAP <b>NEW</b>";

// ---- a small xlsx writer: inline strings and numbers on one sheet, deflated zip entries ----
const xmlText = (s) => s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
const column = (i) => String.fromCharCode(65 + i);
function sheetXml(rows) {
  const cells = (row, r) =>
    row
      .map((v, c) => {
        const ref = `${column(c)}${r + 1}`;
        if (v === "") return "";
        return typeof v === "number" ? `<c r="${ref}"><v>${v}</v></c>` : `<c r="${ref}" t="inlineStr"><is><t>${xmlText(v)}</t></is></c>`;
      })
      .join("");
  return `<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>${rows
    .map((row, r) => `<row r="${r + 1}">${cells(row, r)}</row>`)
    .join("")}</sheetData></worksheet>`;
}
function zip(entries) {
  const locals = [];
  const centrals = [];
  let offset = 0;
  for (const [name, text] of entries) {
    const data = Buffer.from(text, "utf8");
    const packed = deflateRawSync(data);
    const nameBytes = Buffer.from(name, "utf8");
    const head = Buffer.alloc(30);
    head.writeUInt32LE(0x04034b50, 0);
    head.writeUInt16LE(20, 4);
    head.writeUInt16LE(8, 8);
    head.writeUInt32LE(crc32(data), 14);
    head.writeUInt32LE(packed.length, 18);
    head.writeUInt32LE(data.length, 22);
    head.writeUInt16LE(nameBytes.length, 26);
    const central = Buffer.alloc(46);
    central.writeUInt32LE(0x02014b50, 0);
    central.writeUInt16LE(20, 4);
    central.writeUInt16LE(20, 6);
    central.writeUInt16LE(8, 10);
    central.writeUInt32LE(crc32(data), 16);
    central.writeUInt32LE(packed.length, 20);
    central.writeUInt32LE(data.length, 24);
    central.writeUInt16LE(nameBytes.length, 28);
    central.writeUInt32LE(offset, 42);
    locals.push(head, nameBytes, packed);
    centrals.push(central, nameBytes);
    offset += head.length + nameBytes.length + packed.length;
  }
  const directory = Buffer.concat(centrals);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(entries.length, 8);
  end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(directory.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, directory, end]);
}
function writeXlsx(path, rows) {
  const main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  const rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  writeFileSync(path, zip([
    ["[Content_Types].xml", `<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/></Types>`],
    ["_rels/.rels", `<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="${rel}/officeDocument" Target="xl/workbook.xml"/></Relationships>`],
    ["xl/workbook.xml", `<?xml version="1.0"?><workbook xmlns="${main}" xmlns:r="${rel}"><sheets><sheet name="Invoice" sheetId="1" r:id="rId1"/></sheets></workbook>`],
    ["xl/_rels/workbook.xml.rels", `<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="${rel}/worksheet" Target="worksheets/sheet1.xml"/></Relationships>`],
    ["xl/worksheets/sheet1.xml", sheetXml(rows)],
  ]));
}

// The distributor's layout: two title lines, the headings on line 3, a totals line at the end.
// "Goods", "Billed" and "Rate" are headings the program does not guess.
const HEADINGS = ["Goods", "Billed", "Free", "Batch No", "Exp", "MRP", "Rate", "Disc", "GST"];
function bill(invoice, lines) {
  return [
    [SUPPLIER],
    [`Invoice ${invoice}`],
    HEADINGS,
    ...lines,
    ["Total", "", "", "", "", "", "", "", ""],
  ];
}
const folder = mkdtempSync(join(tmpdir(), "rivano-purchase-import-"));
const firstBill = join(folder, "KP-2001.xlsx");
const nextBill = join(folder, "KP-2002.xlsx");

describe("a supplier's bill file fills the purchase entry", () => {
  before(() => {
    writeXlsx(firstBill, bill("KP-2001", [
      ["DOLO 650 TAB", 10, 1, "DL24A", "08/27", 34, 22.05, 2.5, 12],
      [UNKNOWN, 4, "", "BC311", "11/27", 52.5, 38, "", 12],
      ["Pan 40 Tab", 5, "", "PN771", "03/28", 160, 95, "", 12],
    ]));
    writeXlsx(nextBill, bill("KP-2002", [
      [UNKNOWN, 6, 1, "BC402", "01/28", 52.5, 38, "", 12],
      ["Dolo 650 Tab", 20, 2, "DL31B", "10/27", 34, 22.05, "", 12],
    ]));
  });
  const app = openProgram();
  const { driver, ok } = app;
  const ids = {};
  const step = chainedSteps(() => driver, "purchase_import");

  const keys = (...k) => driver.actions().sendKeys(...k).perform();
  // Contrast is checked on what this flow adds: the file dialog, the band and the entry's lines.
  const shots = async (name, root) => {
    for (const mode of ["light", "dark"]) {
      await driver.executeScript(`document.body.dataset.mode = arguments[0]`, mode);
      assert.deepEqual(await lowContrastTexts(driver, root), [], `${name} in the ${mode} theme`);
      await screenshot(driver, `purchase_import-${name}-${mode}`);
    }
    await driver.executeScript(`document.body.dataset.mode = "light"`);
  };
  const toast = (pattern) =>
    driver.wait(async () => {
      const texts = await driver.executeScript(`return [...document.querySelectorAll("[data-toast]")].map((t) => t.textContent)`);
      return texts.find((t) => pattern.test(t)) ?? false;
    }, SLOW_MS, `no toast matching ${pattern}`);
  const entryRows = () => driver.executeScript(`return [...document.querySelectorAll("[data-entry-row]")].map((r) => r.dataset.entryRow)`);
  const cell = (name, col) => prop(driver, `[data-entry-row="${name}"] [data-col="${col}"]`, "value");
  const chooseColumn = (field, heading) => click(driver, `#purchase-file-col-${field} option:nth-child(${HEADINGS.indexOf(heading) + 2})`);
  const newPurchase = async () => {
    await click(driver, "#nav-purchases");
    await click(driver, "#purchase-new");
    await shown(driver, '[data-screen="purchase-new"]');
  };
  const chooseSupplier = async () => {
    await click(driver, "#purchase-supplier");
    await keys("kerala");
    await driver.wait(async () => (await textOf(driver, '[role="listbox"] [role="option"]')).includes(SUPPLIER), SLOW_MS, "the supplier is not offered");
    await keys(Key.ENTER);
    await driver.wait(async () => (await prop(driver, "#purchase-supplier", "value")) === SUPPLIER, SLOW_MS, "the supplier was not chosen");
  };

  step("the store has three medicines and the supplier", "setup", async () => {
    await app.setUpShop(owner);
    await app.signIn();
    await ok("save_medicine", { id: null, input: medicineInput("Dolo 650 Tab") });
    await ok("save_medicine", { id: null, input: medicineInput("Pan 40 Tab", { pack_size: 15 }) });
    ids.becosules = await ok("save_medicine", { id: null, input: medicineInput("Becosules Capsules", { manufacturer: "Pfizer", pack_unit: "strip", pack_size: 20, loose_unit: "capsule" }) });
    const fields = { name: SUPPLIER, contact_person: "", phone: "9847011122", email: "", address: "", gstin: "", state_code: "32", dl_no: "", credit_days: 15, notes: "" };
    ids.supplier = (await ok("save_supplier", { id: null, input: fields, active: true, opening_due: 0 })).id;
  });

  step("a file needs the supplier first; then its columns are matched once", "map", async () => {
    await newPurchase();
    await click(driver, "#purchase-from-file");
    await toast(/Pick the supplier first, then load their bill file/);
    assert.equal((await countOf(driver, "#purchase-file-dialog")), 0);

    await chooseSupplier();
    await answerNextFileDialog(driver, firstBill);
    await click(driver, "#purchase-from-file");
    await shown(driver, "#purchase-file-dialog");
    await driver.wait(async () => (await textOf(driver, "#purchase-file-dialog h2")) === "Load bill from KP-2001.xlsx", SLOW_MS, "no preview");
    assert.equal(await prop(driver, "#purchase-file-header-line", "value"), "3");
    assert.equal((await countOf(driver, "#purchase-file-remembered")), 0);
    // The guessed columns; the item name and the quantity still want theirs.
    assert.equal(await prop(driver, "#purchase-file-col-batch", "value"), "3");
    assert.equal(await prop(driver, "#purchase-file-col-name", "value"), "");
    assert.equal(await prop(driver, "#purchase-file-load", "disabled"), true);
    assert.match(await textOf(driver, "#purchase-file-sample"), /BECOSULES CAP <b>NEW<\/b>/);

    // Another header line previews again from there; back on line 3 the headings return.
    await fill(driver, "#purchase-file-header-line", "4");
    await keys(Key.TAB);
    await driver.wait(async () => (await textOf(driver, "#purchase-file-sample thead")).includes("DOLO 650 TAB"), SLOW_MS, "line 4 was not previewed");
    await fill(driver, "#purchase-file-header-line", "3");
    await keys(Key.TAB);
    await driver.wait(async () => (await textOf(driver, "#purchase-file-sample thead")).includes("Goods"), SLOW_MS, "line 3 was not previewed");

    await chooseColumn("name", "Goods");
    await chooseColumn("qty", "Billed");
    await chooseColumn("cost", "Rate");
    // A column serves one field: given to Batch, "Goods" leaves Item name without one.
    await chooseColumn("batch", "Goods");
    assert.equal(await prop(driver, "#purchase-file-col-name", "value"), "");
    assert.equal(await prop(driver, "#purchase-file-load", "disabled"), true);
    await shots("01-columns-missing", "#purchase-file-dialog");
    await chooseColumn("batch", "Batch No");
    await chooseColumn("name", "Goods");
    assert.equal(await textOf(driver, "#purchase-file-load"), "Load 4 rows");
    assert.equal(await prop(driver, "#purchase-file-load", "disabled"), false);
    await shots("02-columns", "#purchase-file-dialog");
  });

  step("the lines fill the entry and the unknown item is matched by hand", "load", async () => {
    await click(driver, "#purchase-file-load");
    await gone(driver, "#purchase-file-dialog");
    await toast(/Loaded 2 of 3 items · 1 rows left out \(totals, blanks\)/);
    assert.deepEqual(await entryRows(), ["Dolo 650 Tab", "Pan 40 Tab"]);
    assert.deepEqual(
      [await cell("Dolo 650 Tab", "batch"), await cell("Dolo 650 Tab", "expiry"), await cell("Dolo 650 Tab", "mrp"), await cell("Dolo 650 Tab", "qty"),
        await cell("Dolo 650 Tab", "free"), await cell("Dolo 650 Tab", "rate"), await cell("Dolo 650 Tab", "disc"), await cell("Dolo 650 Tab", "gst")],
      ["DL24A", "08/27", "34", "10", "1", "22.05", "2.5", "12"],
    );
    const band = await textOf(driver, "#purchase-file-unmatched");
    assert.match(band, /^1 item from the file aren't matched to a medicine yet\. Pick each one — it's remembered for this supplier's next bill\./);
    assert.match(band, /BECOSULES CAP <b>NEW<\/b> · line 5 · qty 4 · BC311/);
    assert.equal(await driver.executeScript(`return document.querySelector("#purchase-file-unmatched b") === null`), true);
    await shots("03-loaded", "#purchase-file-unmatched");

    await click(driver, "#purchase-file-match-5");
    assert.equal(await prop(driver, "#purchase-file-match-5", "placeholder"), `Which medicine is “${UNKNOWN}”?`);
    await keys("becos");
    await driver.wait(async () => (await textOf(driver, '[role="listbox"] [role="option"]')).includes("Becosules Capsules"), SLOW_MS, "Becosules not offered");
    await keys(Key.ENTER);
    await gone(driver, "#purchase-file-unmatched");
    assert.deepEqual(await entryRows(), ["Dolo 650 Tab", "Pan 40 Tab", "Becosules Capsules"]);
    assert.equal(await cell("Becosules Capsules", "batch"), "BC311");
    assert.equal(await cell("Becosules Capsules", "mrp"), "52.5");

    await click(driver, "#purchase-invoice");
    await keys("KP-2001");
    await driver.wait(async () => (await prop(driver, "#purchase-save", "disabled")) === false, SLOW_MS, "the bill is not ready to save");
    await shots("04-matched", "#purchase-entry-lines");
    await click(driver, "#purchase-save");
    await toast(/Saved .* · 3 items into stock/);
  });

  step("the next bill from the supplier opens with its columns and the match remembered", "again", async () => {
    // Remembering runs after the save and is not waited on by the screen: wait for it here.
    const supplier_id = ids.supplier;
    await driver.wait(async () => {
      const p = await ok("purchase_file_preview", { supplier_id, path: nextBill, sheet: null, header_line: null });
      const settings = { supplier_id, path: nextBill, file_sha256: p.file_sha256, sheet: null, header_line: p.header_line, columns: p.columns, date_order: p.date_order };
      return (await ok("purchase_file_read", { settings })).lines.some((l) => l.medicine?.id === ids.becosules);
    }, SLOW_MS, "the hand match was not remembered");

    await newPurchase();
    await chooseSupplier();
    await answerNextFileDialog(driver, nextBill);
    await click(driver, "#purchase-from-file");
    await driver.wait(async () => (await textOf(driver, "#purchase-file-dialog h2")) === "Load bill from KP-2002.xlsx", SLOW_MS, "no preview");
    assert.equal(await textOf(driver, "#purchase-file-remembered"), "Columns set as on this supplier's last file.");
    assert.deepEqual(
      [await prop(driver, "#purchase-file-col-name", "value"), await prop(driver, "#purchase-file-col-qty", "value"), await prop(driver, "#purchase-file-col-cost", "value")],
      ["0", "1", "6"],
    );
    await shots("05-remembered", "#purchase-file-dialog");
    // With every column known, Enter loads the bill; it never closes the dialog unread.
    await driver.wait(async () => (await driver.executeScript("return document.activeElement?.id")) === "purchase-file-load", SLOW_MS, "the focus is not on Load");
    await keys(Key.ENTER);
    await gone(driver, "#purchase-file-dialog");
    await toast(/Loaded 2 of 2 items/);
    assert.deepEqual(await entryRows(), ["Becosules Capsules", "Dolo 650 Tab"]);
    assert.equal(await cell("Becosules Capsules", "batch"), "BC402");
    assert.equal((await countOf(driver, "#purchase-file-unmatched")), 0);
    await shots("06-next-bill", "#purchase-entry-lines");
  });
});
