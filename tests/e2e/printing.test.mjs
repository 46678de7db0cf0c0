// Printing in the real window: documents laid out by the front end go through the window's
// print operation into PDF files (save_pdf), whose pages are checked for their size and text
// and kept as pictures among the artifacts.
import { after, before, describe } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { artifacts, invoke, startSession, waitForPage } from "./driver.mjs";
import { chainedSteps } from "./screens.mjs";

const owner = { name: "Meera Menon", username: "meera", password: "printing-owner-7" };
const input = {
  shop_name: "Sree Medicals", username: owner.username, display_name: owner.name, password: owner.password,
  backup_password: "pendrive-backup-42", address: "Market Road, Aluva", phone: "0484 2620000", drug_licence_20b: "KL-EKM-123/20B",
  drug_licence_21b: "KL-EKM-124/21B", pharmacist_name: "Anitha Raj", pharmacist_reg_no: "KSPC 12345", gst_mode: "regular",
  gstin: "32ABCDE1234F1Z5",
};

// Page sizes of a PDF in millimetres, one per page.
function pdfPages(path) {
  const info = execFileSync("pdfinfo", ["-f", "1", "-l", "999", path], { encoding: "utf8" });
  return [...info.matchAll(/Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts/g)].map((m) => ({
    w: Math.round((Number(m[1]) * 25.4) / 72),
    h: Math.round((Number(m[2]) * 25.4) / 72),
  }));
}
// The text of a PDF without any white space (the extraction splits kerned words).
const pdfText = (path) => execFileSync("pdftotext", [path, "-"], { encoding: "utf8" }).replace(/\s+/g, "");
// The first page as a picture among the artifacts.
function keepPicture(path, name) {
  execFileSync("pdftoppm", ["-png", "-r", "110", "-f", "1", "-l", "1", "-singlefile", path, join(artifacts, name)]);
}

describe("documents print into PDF files", () => {
  let session;
  let driver;
  let token = "";
  const out = join(artifacts, "printing-pdf");
  const step = chainedSteps(() => driver, "printing");

  const call = async (cmd, args) => {
    const answer = await invoke(driver, cmd, { token, ...args });
    assert.equal(answer.ok, true, `${cmd}: ${JSON.stringify(answer)}`);
    return answer.value ?? null;
  };
  const savePdf = async (name, w, h) => {
    const path = join(out, `${name}.pdf`);
    assert.equal(await call("save_pdf", { path, width_mm: w, height_mm: h }), true);
    keepPicture(path, `printing-${name}`);
    return path;
  };

  before(async () => {
    mkdirSync(out, { recursive: true });
    session = await startSession();
    driver = session.driver;
    await waitForPage(driver);
  });
  after(async () => {
    if (session) await session.stop();
  });

  step("the shop is set up and signed in", "seed", async () => {
    const setUp = await invoke(driver, "setup", { input });
    assert.equal(setUp.ok, true, JSON.stringify(setUp));
    const login = await invoke(driver, "login", { username: owner.username, password: owner.password });
    assert.equal(login.ok, true, JSON.stringify(login));
    token = login.value.token;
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
});
