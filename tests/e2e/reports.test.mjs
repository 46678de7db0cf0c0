// The Reports screen in the real window: after a bill, the owner runs Daily sales and finds the
// bill's figure, saves the table as XLSX and CSV (read back here), writes the month's GSTR-1
// file, prints the table and opens a bill from the sales register. A cashier has no Reports at
// all; a store keeper sees only the store's reports. Screenshots in the light and dark theme.
import { before, describe } from "node:test";
import assert from "node:assert/strict";
import { Key } from "selenium-webdriver";
import { execFileSync } from "node:child_process";
import { randomUUID } from "node:crypto";
import { mkdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { dataHome, invoke } from "./driver.mjs";
import { openProgram } from "./program.mjs";
import { lowContrastTexts } from "./page_checks.mjs";
import { SLOW_MS, answerNextFileDialog, chainedSteps, click, countPrints, fill, present, prop, screenshot, shown, signIn, textOf } from "./screens.mjs";

const owner = { name: "Meera Menon", username: "meera", password: "counter-owner-7" };
const cashier = { username: "ravi", password: "cashier-own-pass-4" };
const store = { username: "anil", password: "store-own-pass-5" };
const gstin = "32ABCDE1234F1Z5";
const MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];
const todayIst = () => new Date(Date.now() + 19_800_000).toISOString().slice(0, 10);
const shownDate = (d) => `${d.slice(8, 10)} ${MONTHS[Number(d.slice(5, 7)) - 1]} ${d.slice(0, 4)}`;
const rupees = (paise) => `₹${Math.floor(paise / 100).toLocaleString("en-IN")}.${String(paise % 100).padStart(2, "0")}`;

describe("reports", () => {
  const bill = {};
  const files = join(dataHome, "accounts");
  before(() => mkdirSync(files, { recursive: true }));
  const app = openProgram({ size: [1280, 800] });
  const { driver, ok } = app;
  const step = chainedSteps(() => driver, "reports");
  const shots = async (name) => {
    for (const mode of ["light", "dark"]) {
      await driver.executeScript(`document.body.dataset.mode = arguments[0]`, mode);
      assert.deepEqual(await lowContrastTexts(driver, "main"), [], `${name} in the ${mode} theme`);
      await screenshot(driver, `reports-${name}-${mode}`);
    }
    await driver.executeScript(`document.body.dataset.mode = "light"`);
  };
  const signInAs = async (username, password) => {
    if (await present(driver, "#shell-signout")) await click(driver, "#shell-signout");
    await signIn(driver, username, password);
  };
  const toastSays = async (pattern) => {
    let seen = [];
    await driver.wait(async () => {
      seen = await driver.executeScript(`return [...document.querySelectorAll("[data-toast]")].map((t) => t.textContent)`);
      return seen.some((t) => pattern.test(t));
    }, SLOW_MS, `no toast ${pattern}`).catch(() => assert.fail(`no toast ${pattern} among ${JSON.stringify(seen)}`));
    // Read, and put away: a toast lies over the report's buttons once the page has scrolled.
    await driver.executeScript(`document.querySelectorAll('[data-toast] button[aria-label="Dismiss"]').forEach((b) => b.click())`);
    await driver.wait(async () => !(await present(driver, "[data-toast]")), SLOW_MS, "the toasts stay");
  };
  // The table's shown rows as lists of cell texts.
  const tableRows = () => driver.executeScript(`
    return [...document.querySelectorAll("#report-table tbody tr[data-index]")].map((tr) => [...tr.cells].map((td) => td.textContent))`);
  const openReport = async (key, title) => {
    await click(driver, `#report-entry-${key}`);
    await driver.wait(async () => (await textOf(driver, "#report-title")) === title, SLOW_MS, `${title} did not open`);
    await shown(driver, `[data-report-open="${key}"] #report-result:not([data-shows="running"])`);
    assert.equal(await present(driver, "#report-error"), false, await driver.executeScript(`return document.querySelector("#report-error")?.textContent`));
  };

  step("a shop with a bill, a cashier and a store keeper", "shop", async () => {
    await app.setUpShop(owner, { address: "Market Road, Aluva", gst_mode: "regular", gstin });
    const medicine = await ok("save_medicine", {
      id: null,
      input: {
        name: "Dolo 650", manufacturer: "Micro Labs", salt: "Paracetamol 650mg", category: "", product_type: "medicine",
        storage: "", schedule: "none", pack_unit: "strip", pack_label: "strip of 15", pack_size: 15, loose_unit: "tablet",
        sell_loose: true, hsn: "3004", gst_rate_bp: 1200, barcode: "", sku: "", rack: "", reorder_units: 0,
      },
    });
    const expiry = new Date(Date.now() + 400 * 86_400_000).toISOString().slice(0, 10);
    await ok("add_opening_stock", { input: { medicine_id: medicine, batch_no: "DL2401", expiry, mrp: 3200, packs: 4, loose: 0 } });
    const party = {
      customer_id: null, customer_name: "", customer_phone: "", customer_address: "", customer_gstin: "", customer_state: "",
      patient_name: "", patient_address: "", prescriber_id: null, prescriber_name: "", prescriber_reg: "", rx_note: "",
    };
    const sold = await ok("post_bill", { input: { request_id: randomUUID(), party, lines: [{ medicine_id: medicine, units: 30 }], payments: [{ mode: "cash", amount: 6400 }] } });
    Object.assign(bill, { id: sold.sale.id, no: sold.sale.bill_no, total: sold.sale.totals.grand_total, date: sold.sale.bill_date });
    assert.equal(bill.total, 6400);
    for (const [who, role] of [[cashier, "cashier"], [store, "store"]]) {
      const temporary = `temporary-${role}-1`;
      await ok("save_user", {
        id: null,
        input: { username: who.username, display_name: `${role} one`, roles: [role], active: true, qualification: "", registration_no: "", password: temporary },
      });
      const own = await app.logIn({ username: who.username, password: temporary });
      await ok("change_password", { old: temporary, new: who.password }, own);
    }
    await app.signIn();
  });

  step("the owner runs Daily sales and finds the bill", "daily", async () => {
    await click(driver, "#nav-reports");
    await shown(driver, 'main[data-page="reports"] [data-screen="reports"]');
    await openReport("sales_by_day", "Daily sales");
    // This month, from the 1st to today, is where the screen starts.
    assert.equal(await driver.executeScript(`return document.querySelector("#range-this-month").getAttribute("aria-pressed")`), "true");
    const rows = await tableRows();
    assert.deepEqual(rows, [[shownDate(bill.date), "1", rupees(bill.total), "0", "₹0.00", rupees(bill.total)]]);
    assert.deepEqual(await driver.executeScript(`return [...document.querySelectorAll("#report-totals td")].map((td) => td.textContent)`),
      ["Total", "1", rupees(bill.total), "0", "₹0.00", rupees(bill.total)]);
    assert.equal(await textOf(driver, "#report-count"), "1 row");
    await shots("01-daily-sales");
  });

  step("a date field reads the day first, whatever the machine's locale", "date-field", async () => {
    // Typed as an Indian shop writes it: 01 04 2026 is the 1st of April.
    await driver.executeScript(`document.querySelector("#report-from").focus()`);
    await driver.actions().sendKeys("01", Key.ARROW_RIGHT, "04", Key.ARROW_RIGHT, "2026").perform();
    let value = "";
    await driver.wait(async () => (value = await prop(driver, "#report-from", "value")) === "2026-04-01", SLOW_MS)
      .catch(() => assert.fail(`the From date reads ${value}`));
    await shots("01b-date-field");
    await click(driver, "#range-this-month");
    await shown(driver, '#report-result[data-shows="table"]');
  });

  step("the table goes to Excel and to CSV where the owner chooses", "files", async () => {
    const xlsx = join(files, "daily-sales.xlsx");
    await answerNextFileDialog(driver, xlsx, "save");
    await click(driver, "#report-export");
    await toastSays(/Saved daily-sales\.xlsx/);
    const cells = execFileSync("/usr/bin/python3", ["-c", `
import openpyxl, sys
ws = openpyxl.load_workbook(sys.argv[1]).active
for row in ws.iter_rows(values_only=True):
    if any(v is not None for v in row): print("|".join("" if v is None else str(v) for v in row).rstrip("|"))`, xlsx]).toString().trim().split("\n");
    assert.equal(cells[0], "Sree Medicals");
    assert.equal(cells[1], "Daily sales");
    assert.deepEqual(cells.slice(3), [
      "Date|Bills|Sales|Returns|Returned value|Net sales",
      `${bill.date}|1|64|0|0|64`,
      "Total|1|64|0|0|64",
    ]);

    const csv = join(files, "daily-sales.csv");
    await answerNextFileDialog(driver, csv, "save");
    await click(driver, "#report-export");
    await toastSays(/Saved daily-sales\.csv/);
    assert.equal(readFileSync(csv, "utf8"),
      `\uFEFFDate,Bills,Sales,Returns,Returned value,Net sales\r\n${bill.date},1,64.00,0,0.00,64.00\r\nTotal,1,64.00,0,0.00,64.00\r\n`);
  });

  step("the month's GSTR-1 file holds the bill", "gstr1", async () => {
    await openReport("gstr1_b2cs", "GSTR-1 · B2C small");
    await shots("02-gst");
    const path = join(files, "GSTR1.json");
    await answerNextFileDialog(driver, path, "save");
    await click(driver, "#report-gstr1");
    await toastSays(/Saved GSTR1\.json — upload it in the GST offline tool/);
    const gstr1 = JSON.parse(readFileSync(path, "utf8"));
    assert.equal(gstr1.gstin, gstin);
    assert.equal(gstr1.fp, `${bill.date.slice(5, 7)}${bill.date.slice(0, 4)}`);
    assert.equal(gstr1.b2cs.length, 1);
    const [line] = gstr1.b2cs;
    assert.deepEqual([line.sply_ty, line.rt], ["INTRA", 12]);
    assert.equal(Math.round((line.txval + line.camt + line.samt) * 100), bill.total);
  });

  step("the register prints, and a row opens its bill", "print", async () => {
    await openReport("sales_register", "Sales register");
    await countPrints(driver);
    await click(driver, "#report-print");
    await driver.wait(async () => (await driver.executeScript("return window.__printed")) === 1, SLOW_MS, "the report was not printed");
    const printed = await driver.executeScript(`return document.querySelector("#print-root [data-print=report]")?.textContent ?? ""`);
    assert.match(printed, /^Sree MedicalsSales register/);
    assert.ok(printed.includes(bill.no), printed);
    await click(driver, "#report-table [data-row] td");
    await shown(driver, 'main[data-page="bill"] [data-screen="bill"]');
    assert.equal(await driver.executeScript("return location.hash"), `#/bill/${bill.id}`);
  });

  step("a cashier has no Reports, and the core lists none", "cashier", async () => {
    await signInAs(cashier.username, cashier.password);
    assert.equal(await present(driver, "#nav-reports"), false);
    await driver.executeScript(`location.hash = "#/reports"`);
    await shown(driver, 'main[data-page="today"] [data-screen="today"]');
    const own = await app.logIn(cashier);
    assert.deepEqual(await ok("report_catalog", {}, own), []);
    const refused = await invoke(driver, "run_report", { token: own, key: "sales_by_day", params: { from: bill.date, to: bill.date, medicine_id: null, days: 0 } });
    assert.equal(refused.ok, false, JSON.stringify(refused));
  });

  step("a store keeper sees only the store's reports", "store", async () => {
    await signInAs(store.username, store.password);
    await click(driver, "#nav-reports");
    await shown(driver, '[data-screen="reports"] [data-group]');
    const groups = await driver.executeScript(`return [...document.querySelectorAll("[data-group]")].map((g) => g.dataset.group)`);
    assert.deepEqual(groups, ["Money", "Purchases", "Stock"]);
    assert.equal(await present(driver, "#report-entry-sales_by_day"), false);
    await openReport("near_expiry", "Near expiry");
    await fill(driver, "#report-days", "731");
    assert.equal(await textOf(driver, "#report-problem"), "Enter a number of days from 1 to 730.");
    assert.equal(await driver.executeScript(`return document.querySelector("#report-run").disabled`), true);
    assert.equal(await prop(driver, "#report-result", "data-shows"), "waiting");
    await fill(driver, "#report-days", "500");
    await shown(driver, '#report-result[data-shows="table"]');
    assert.equal((await tableRows())[0][0], "Dolo 650");
    await shots("03-store");
  });
});
