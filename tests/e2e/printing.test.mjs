// Printing in the real window: documents laid out by the front end go through the program's own
// print window, answered "Print to File" (printed.mjs), into PDF files whose pages are checked for
// their paper's size, for the document's text and for nothing of the screen, and kept as pictures
// among the artifacts. save_pdf writes the window's page on a paper of the test's choosing.
import { after, before, describe } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { randomUUID } from "node:crypto";
import { mkdirSync, rmSync } from "node:fs";
import { join } from "node:path";
import { Key } from "selenium-webdriver";
import { TEST_PRINTER, startPrivateCups } from "./cups.mjs";
import { artifacts, invoke } from "./driver.mjs";
import { openProgram } from "./program.mjs";
import { chainedSteps, click, countPrints, fill, gone, setWindowSize, shown, textOf, themedScreenshots } from "./screens.mjs";
import { medicineInput } from "./shop_fixture.mjs";
import { assertOnlyTheDocument, keepPicture, pdfLines, pdfPages, pdfText, pictureMargins, printingIntoFile, takePrintedFile, textReach } from "./printed.mjs";

const medicine = medicineInput("Azithral 500 Tablet", { manufacturer: "Alembic", salt: "Azithromycin", schedule: "h", pack_size: 5, loose_unit: "tab" });
const owner = { name: "Meera Menon", username: "meera", password: "printing-owner-7" };

const istToday = () => new Date(Date.now() + 5.5 * 3600_000).toISOString().slice(0, 10);
const pixelsAt110Dpi = (mm) => Math.round((mm / 25.4) * 110);

describe("documents print into PDF files", () => {
  let cups;
  const out = join(artifacts, "printing-pdf");
  const printFile = join(out, "print-window.pdf");
  // A private CUPS for the program's print window, started before the program and stopped after it.
  before(async () => {
    mkdirSync(out, { recursive: true });
    cups = await startPrivateCups(join(artifacts, "printing-cups"));
  });
  const app = openProgram({ env: () => printingIntoFile(printFile, cups.server ? { ...process.env, CUPS_SERVER: cups.server } : process.env) });
  const { driver, ok } = app;
  after(() => cups?.stop?.());
  const step = chainedSteps(() => driver, "printing");

  // Settings changed through the core reach a page that reads them anew; the print stub goes
  // with the old page, so it is put back.
  const signInAfresh = async () => {
    await app.signIn();
    await countPrints(driver, { intoFile: true });
  };
  const savePdf = async (name, w, h) => {
    const path = join(out, `${name}.pdf`);
    assert.equal(await ok("save_pdf", { path, width_mm: w, height_mm: h }), true);
    // The PDF's page is whole points, and the picture rounds up to whole pixels.
    const width = keepPicture(path, `printing-${name}`);
    assert.ok(Math.abs(width - pixelsAt110Dpi(w)) <= 2, `${name}: the picture is ${width} pixels wide, not ${pixelsAt110Dpi(w)}`);
    return path;
  };
  // The next print starts from nothing printed.
  const beforePrint = async () => {
    rmSync(printFile, { force: true });
    await driver.executeScript("window.__printed = 0");
  };
  // The document the print window printed, as the PDF `name`: only the document, on one paper
  // of the given width (mm) on every page, pictured among the artifacts.
  const printed = async (what, name, width) => {
    await driver.wait(() => driver.executeScript("return window.__printed === 1"), 60_000, `${what} was not printed`);
    const path = await takePrintedFile(printFile, join(out, `${name}.pdf`));
    keepPicture(path, `printing-${name}`);
    keepPicture(path, `printing-${name}-small`, 60);
    const pages = pdfPages(path);
    assert.ok(pages.length > 0 && pages.every((p) => p.w === width), `${name}: pages ${JSON.stringify(pages)}, not ${width} mm wide`);
    const text = pdfText(path);
    assertOnlyTheDocument(text, name);
    return { path, pages, text };
  };
  // The page the print root asks for, and that its document fits the page's width.
  const printPage = () =>
    driver.executeScript(`
      const root = document.getElementById("print-root");
      const page = root.querySelector(".tq-page");
      return { rule: root.querySelector("style").textContent, overflows: page.scrollWidth > page.clientWidth };`);

  // The screen as it stands, readable and kept in both themes.
  const shots = (name, root) => themedScreenshots(driver, `printing-${name}`, root);


  step("the shop is set up and signed in", "seed", async () => {
    await app.setUpShop(owner, { address: "Market Road, Aluva", drug_licence_21b: "KL-EKM-124/21B", gst_mode: "regular", gstin: "32ABCDE1234F1Z5" });
    const printers = await invoke(driver, "list_printers", {});
    assert.equal(printers.ok, true, JSON.stringify(printers));
    assert.ok(Array.isArray(printers.value));
    assert.ok(!printers.value.some((p) => p.name === "Print to File"), JSON.stringify(printers.value));
  });

  step("a page in the print root becomes an A5 PDF", "raw", async () => {
    await driver.executeScript(`
      const root = document.getElementById("print-root");
      root.innerHTML = '<style>@page { size: 148mm 210mm; margin: 0; }</style><div class="tq-page" style="padding: 7mm 8mm">Tax invoice ₹1,234.50</div>';`);
    const path = await savePdf("raw", 148, 210);
    assert.deepEqual(pdfPages(path), [{ w: 148, h: 210 }]);
    assert.match(pdfText(path), /Taxinvoice₹1,234.50/);
  });

  const bill = {};
  step("a bill is sold and the bill page is open", "sell", async () => {
    bill.medicineId = await ok("save_medicine", { id: null, input: medicine });
    await ok("add_opening_stock", {
      input: { medicine_id: bill.medicineId, batch_no: "AZ2401", expiry: "08/28", mfg_date: null, mrp: 11920, sale: null, cost: 8000, packs: 10, loose: 0 },
    });
    const sold = await ok("post_bill", {
      input: {
        request_id: randomUUID(),
        party: {
          customer_id: null, customer_name: "Ramesh K", customer_phone: "9847000001", customer_address: "", customer_gstin: "",
          customer_state: "", patient_name: "Ramesh K", patient_address: "", prescriber_id: null, prescriber_name: "Dr Lakshmi",
          prescriber_reg: "TCMC 4455", rx_note: "",
        },
        lines: [{ medicine_id: bill.medicineId, units: 7 }],
        payments: [{ mode: "cash", amount: 16700, reference: "" }],
      },
    });
    bill.id = sold.sale.id;
    bill.no = sold.sale.bill_no;
    await signInAfresh();
  });

  // The bill page's Print button lays the bill out for the shop's paper, and the print window
  // starts with that paper.
  const printBill = async (paper, name, w, more = {}) => {
    const settings = await ok("get_settings", {});
    await ok("save_settings", { settings: { ...settings, bill_paper: paper, ...more } });
    await beforePrint();
    await driver.executeScript(`location.hash = "#/bill/${bill.id}"`);
    await shown(driver, '[data-screen="bill"] #bill-print');
    await click(driver, "#bill-print");
    return printed("the bill", name, w);
  };

  step("an A5 bill prints as a ruled invoice on A5", "a5", async () => {
    const { pages, text } = await printBill("a5", "bill-a5", 148);
    assert.deepEqual(pages, [{ w: 148, h: 210 }]);
    for (const part of ["SreeMedicals", "TAXINVOICE", `No.${bill.no}`, "Azithral500Tablet", "SchH", "AZ2401", "1strip+2tabs", "₹167.00", "Pharmacist:AnithaRaj"]) {
      assert.ok(text.includes(part), `${part} in ${text}`);
    }
  });

  // A roll's page is as long as its document; on a sheet the roll's layout keeps its width.
  step("a thermal bill prints as a narrow receipt on the roll's width", "thermal", async () => {
    const { pages, text } = await printBill("thermal_80", "bill-thermal", 80);
    assert.equal(pages.length, 1);
    assert.ok(pages[0].h > 60 && pages[0].h < 200, JSON.stringify(pages));
    const onA4 = await savePdf("bill-thermal-on-a4", 210, 297);
    assert.ok(textReach(onA4) <= 80, `the roll's text reaches ${textReach(onA4)} mm across an A4 page`);
    for (const part of ["SreeMedicals", `No${bill.no}`, "Azithral500Tablet[H]", "B:AZ2401E:08/28MRP119.20", "TOTAL", "₹167.00", "PaidCash167.00"]) {
      assert.ok(text.includes(part), `${part} in ${text}`);
    }
  });

  step("a dot-matrix bill prints as 80 columns of text", "dot-matrix", async () => {
    const { pages, text } = await printBill("dot_matrix_half", "bill-dot-matrix", 210, { dot_matrix_hide_header: false });
    assert.deepEqual(pages, [{ w: 210, h: 140 }]);
    for (const part of ["SREEMEDICALS", "TAXINVOICE", `BillNo:${bill.no}`, "Azithral500Tablet[H", "AZ240108/287tab119.2012166.88", "Roundoff:0.12", "NETAMOUNT:Rs.167.00"]) {
      assert.ok(text.includes(part), `${part} in ${text}`);
    }
  });

  // The medicine drawer's Labels: one row for the batch in stock, a label per strip; the core
  // gives the medicine a barcode, and the labels go on a 2-across roll, one row a page.
  step("labels for a medicine print on a roll with their barcode", "labels", async () => {
    const settings = await ok("get_settings", {});
    await ok("save_settings", {
      settings: { ...settings, label_paper: "roll", label_width_mm: 50, label_height_mm: 25, label_columns: 2, label_gap_mm: 2, label_show_batch: true },
    });
    await signInAfresh();
    await beforePrint();
    await driver.executeScript(`location.hash = "#/inventory"`);
    await click(driver, `[data-medicine="${medicine.name}"] td`);
    await click(driver, "#drawer-labels");
    await shown(driver, "#label-dialog #labels-size");
    assert.match(await textOf(driver, "#labels-size"), /50 × 25 mm roll, 2 across/);
    assert.equal(await textOf(driver, "#labels-print"), "Print 9 labels");
    await shots("labels-dialog", "#label-dialog");
    await fill(driver, `#label-dialog input[aria-label="${medicine.name} labels"]`, "5");
    assert.equal(await textOf(driver, "#labels-print"), "Print 5 labels");
    await click(driver, "#labels-print");
    const { pages, text } = await printed("the labels", "labels-roll", 102);
    await gone(driver, "#label-dialog");
    const [[, code]] = await ok("ensure_barcodes", { medicine_ids: [bill.medicineId] });
    assert.match(code, /^OV\d{6}$/);
    assert.deepEqual(pages, [{ w: 102, h: 25 }, { w: 102, h: 25 }, { w: 102, h: 25 }]);
    for (const part of ["SreeMedicals", "Azithral500Tablet", code, "MRP₹119.20BAZ2401E08/28"]) {
      assert.ok(text.includes(part), `${part} in ${text}`);
    }
    assert.equal(text.split(code).length - 1, 5);
  });

  // The bill design screen from the shop settings: the form follows the paper, the preview is
  // a sample bill, a sample prints with the unsaved edits, and Ctrl+S saves them.
  step("the bill design screen previews, prints a sample and saves", "bill-design", async () => {
    await beforePrint();
    await driver.executeScript(`location.hash = "#/shop-settings"`);
    await click(driver, "#settings-bill-design");
    await shown(driver, '[data-screen="bill-design"] #bill-preview');
    await click(driver, '#bill-bill-paper option[value="a5"]');
    await shown(driver, "#bill-bill-accent");
    await shown(driver, '#bill-preview [data-layout="sheet"]');
    await shots("bill-design-a5", "main");
    await click(driver, '#bill-bill-paper option[value="thermal_80"]');
    await shown(driver, "#bill-thermal-header-lines");
    assert.equal(await driver.executeScript(`return document.getElementById("bill-bill-accent")`), null);
    await shown(driver, '#bill-preview [data-layout="thermal"]');
    await shots("bill-design-thermal", "main");
    const [width, height] = await driver.executeScript("return [innerWidth, innerHeight]");
    await setWindowSize(driver, 1024, 680);
    await shots("bill-design-small", "main");
    await setWindowSize(driver, width, height);
    await click(driver, "#bill-print-sample");
    const { text } = await printed("the sample", "bill-sample", 80);
    for (const part of ["SreeMedicals", "NoPH/2627/000123", "Paracetamol650Tablet", "Azithromycin500Tablet[H]", "TOTAL", "₹257.00"]) {
      assert.ok(text.includes(part), `${part} in ${text}`);
    }
    assert.equal((await ok("get_settings", {})).bill_paper, "dot_matrix_half");
    const footer = await shown(driver, "#bill-thermal-footer-text");
    await footer.sendKeys(Key.chord(Key.CONTROL, "s"));
    await gone(driver, "#bill-unsaved");
    assert.equal((await ok("get_settings", {})).bill_paper, "thermal_80");
  });

  // With bills on an 80 mm roll, the khata receipt and the day-close slip come out of the bill
  // printer in the roll's narrow layout, not as sheets.
  step("a khata receipt prints on the 80 mm roll", "receipt-thermal", async () => {
    const customer = await ok("save_customer", {
      id: null, opening_due: 120_000, input: { name: "Lakshmi Nair", phone: "98765 43210", address: "Aluva", gstin: "", state_code: "", credit_limit: 0, notes: "" },
    });
    await beforePrint();
    await driver.executeScript(`location.hash = "#/customer/${customer.id}"`);
    await click(driver, "#customer-collect");
    await fill(driver, "#collect-amount", "500");
    await click(driver, "#collect-print");
    const { path, pages } = await printed("the receipt", "receipt-thermal", 80);
    await gone(driver, "#collect-dialog");
    assert.equal(pages.length, 1);
    const page = await printPage();
    assert.match(page.rule, /size: 80mm auto;/);
    assert.equal(page.overflows, false);
    const lines = pdfLines(path);
    assert.match(lines[3], /^No:PHRC\/\d{4}\/\d{6}$/);
    assert.deepEqual(lines.slice(5), ["ReceivedfromLakshmiNair", "Phone9876543210", "Amount₹500.00", "ByCash", "Stilldue₹700.00", "ReceivedbyMeeraMenon"]);
    assert.deepEqual(lines.slice(0, 3), ["SreeMedicals", "04842620000", "PAYMENTRECEIPT"]);
  });

  // A4 documents print on A4 whatever the bill paper; the toast of the collection above is
  // still on screen and stays off the paper.
  step("a khata statement prints on an A4 sheet", "statement", async () => {
    await beforePrint();
    await click(driver, '[data-tab="khata"]');
    await click(driver, "#khata-print");
    const { pages, text } = await printed("the statement", "statement-a4", 210);
    assert.deepEqual(pages, [{ w: 210, h: 297 }]);
    for (const part of ["KHATASTATEMENT", "LakshmiNair", "Balancedue:₹700.00"]) {
      assert.ok(text.toUpperCase().includes(part.toUpperCase()), `${part} in ${text}`);
    }
  });

  step("a day-close slip prints on the 80 mm roll", "day-close-thermal", async () => {
    const preview = await ok("day_close_preview", { date: istToday() });
    const counted = preview.expected_cash - 150;
    await ok("close_day", {
      input: { date: preview.date, opening_cash: preview.opening_cash, counted_cash: counted, kept_cash: 0, note: "Coin short", expected_net: preview.day.cash_net, version: null },
    });
    await beforePrint();
    await driver.executeScript(`location.hash = "#/day-close"`);
    await click(driver, "#dc-print");
    const { path, pages } = await printed("the slip", "day-close-thermal", 80);
    assert.equal(pages.length, 1);
    const page = await printPage();
    assert.match(page.rule, /size: 80mm auto;/);
    assert.equal(page.overflows, false);
    const lines = pdfLines(path);
    for (const line of ["DAYCLOSE", "Bills1", "Sales167.00", "Cash167.00", "Khatacollected500.00", "ofitincash500.00", "Short1.50", "Note:Coinshort", "Cashier:____________", "Owner:______________"]) {
      assert.ok(lines.includes(line), `${line} in ${lines.join(" | ")}`);
    }
  });

  // A dot-matrix printer takes only the sale bills' text: the slip comes out as an A4 sheet.
  step("on dot-matrix paper the day-close slip prints as an A4 sheet", "day-close-sheet", async () => {
    const settings = await ok("get_settings", {});
    await ok("save_settings", { settings: { ...settings, bill_paper: "dot_matrix_half" } });
    await signInAfresh();
    await beforePrint();
    await driver.executeScript(`location.hash = "#/day-close"`);
    await click(driver, "#dc-print");
    const { pages, text } = await printed("the slip", "day-close-sheet", 210);
    assert.deepEqual(pages, [{ w: 210, h: 297 }]);
    const page = await printPage();
    assert.match(page.rule, /size: 210mm 297mm;/);
    assert.equal(await driver.executeScript(`return document.querySelector("#print-root [data-layout=thermal], #print-root pre")`), null);
    for (const part of ["SreeMedicals", "04842620000·GSTIN32ABCDE1234F1Z5", "DAYCLOSE", "ClosedbyMeeraMenon", "Counter", "Cashdrawer", "Short1.50", "Note:Coinshort", "CashierOwner"]) {
      assert.ok(text.includes(part), `${part} in ${text}`);
    }
  });

  // The purchase page's Labels: a row for each line of the bill, a label for every pack received.
  step("labels for a purchase's batches print from the purchase page", "purchase-labels", async () => {
    const supplier = await ok("save_supplier", {
      id: null, active: true, opening_due: null, input: { name: "Kerala Pharma", phone: "9847011122", address: "Kochi", dl_no: "KL-EKM-77/20B", credit_days: 30 },
    });
    const bought = await ok("post_purchase", {
      input: {
        request_id: randomUUID(), supplier_id: supplier.id, invoice_no: "KP-1042", invoice_date: istToday(), invoice_total: null, note: "", paid: null, po_id: null,
        lines: [{ medicine_id: bill.medicineId, batch_no: "AZ2502", expiry: "03/29", mfg_date: null, mrp: 12500, sale: null, qty: 3, free: 1, rate: 8000, discount_bp: 0, gst_bp: null }],
      },
    });
    await beforePrint();
    await driver.executeScript(`location.hash = "#/purchase/${bought.purchase.id}"`);
    await click(driver, "#purchase-labels");
    await shown(driver, "#label-dialog #labels-size");
    assert.match(await textOf(driver, "#label-dialog"), new RegExp(`Labels for ${bought.purchase.grn_no}`));
    assert.match(await textOf(driver, "#label-dialog"), /B AZ2502 · exp 03\/29 · MRP ₹125\.00/);
    assert.equal(await textOf(driver, "#labels-print"), "Print 4 labels");
    await shots("purchase-labels-dialog", "#label-dialog");
    await click(driver, "#labels-print");
    const { pages, text } = await printed("the labels", "purchase-labels", 102);
    await gone(driver, "#label-dialog");
    assert.equal(pages.length, 2);
    assert.equal(text.split("MRP₹125.00BAZ2502E03/29").length - 1, 4);
  });

  // A real CUPS scheduler: its printer is listed, and a print to it answers once the job is
  // spooled and done there.
  step("a CUPS printer is listed and a page prints on it by name", "cups", async (t) => {
    if (cups.skipped) return t.skip(cups.skipped);
    const printers = await ok("list_printers", {});
    assert.ok(printers.some((p) => p.name === TEST_PRINTER), JSON.stringify(printers));
    const before = cups.completedJobs();
    await driver.executeScript(`
      const root = document.getElementById("print-root");
      root.innerHTML = '<style>@page { size: 148mm 210mm; margin: 0; }</style><div class="tq-page">Tax invoice ₹1,234.50</div>';`);
    assert.equal(await ok("print_to", { printer: TEST_PRINTER, width_mm: 148, height_mm: 210 }), null);
    await driver.wait(() => cups.completedJobs() === before + 1, 30_000, "the job did not reach the CUPS printer");
    const refused = await invoke(driver, "print_to", { token: app.token, printer: "No Such Printer", width_mm: 148, height_mm: 210 });
    assert.equal(refused.ok, false, JSON.stringify(refused));
  });

  // The printers of this computer for each kind of print, on the General tab of Settings.
  step("the printers card lists this computer's printers", "printers", async () => {
    const printers = (await invoke(driver, "list_printers", {})).value;
    await driver.executeScript(`location.hash = "#/settings/general"`);
    if (printers.length === 0) {
      assert.match(await textOf(driver, "#printers-none"), /No printers found/);
    } else {
      await shown(driver, "#printer-bill");
      assert.equal(await driver.executeScript(`return document.querySelectorAll("#printer-bill option").length`), printers.length + 1);
    }
    await driver.executeScript(`document.getElementById("printers-refresh").scrollIntoView({ block: "center" })`);
    await shots("printers-card", "main");
  });

  // Last: the bill on khata changes the stock and the customers the steps above count.
  step("a thermal bill on khata names its doctor once and centres its UPI QR on the roll", "thermal-upi", async () => {
    const customer = await ok("save_customer", { id: null, input: { name: "Ramesh K", phone: "9847000001" } });
    const sold = await ok("post_bill", {
      input: {
        request_id: randomUUID(),
        party: {
          customer_id: customer.id ?? customer, customer_name: "Ramesh K", customer_phone: "9847000001", customer_address: "", customer_gstin: "",
          customer_state: "", patient_name: "", patient_address: "", prescriber_id: null, prescriber_name: "Dr. Lakshmi Nair",
          prescriber_reg: "TCMC 4455", rx_note: "",
        },
        lines: [{ medicine_id: bill.medicineId, units: 7 }],
        payments: [{ mode: "credit", amount: 16700, reference: "" }],
      },
    });
    const first = bill.id;
    bill.id = sold.sale.id;
    const { path, text } = await printBill("thermal_80", "bill-thermal-upi", 80, { upi_vpa: "sree.medicals@okaxis", show_upi_qr: true });
    bill.id = first;
    assert.ok(text.includes("Dr.LakshmiNair(TCMC4455)") && !text.includes("Dr:Dr"), `the doctor in ${text}`);
    assert.ok(text.includes("Scantopay₹167.00(UPI)"), `the QR's line in ${text}`);
    const qr = pictureMargins(path);
    assert.ok(qr, "no QR code on the receipt");
    assert.ok(Math.abs(qr.left - qr.right) <= 4, `the QR is not centred: ${qr.left} px left of it, ${qr.right} px right`);
  });
});
