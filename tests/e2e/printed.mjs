// Documents printed through the program's own print window into PDF files, and what is on them.
// A session started with RV_E2E_PRINT_FILE has its print window (test build only) answered as
// "Print to File" into that file with the paper the window starts with; countPrints(driver,
// { intoFile: true }) lets the page's prints through to it.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync, renameSync, rmSync, statSync } from "node:fs";
import { join } from "node:path";
import { artifacts } from "./driver.mjs";

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// The environment of a session whose print window prints into `file`.
export const printingIntoFile = (file, env = process.env) => ({ ...env, RV_E2E_PRINT_FILE: file });

// Page sizes of a PDF in millimetres, one per page.
export function pdfPages(path) {
  const info = execFileSync("pdfinfo", ["-f", "1", "-l", "999", path], { encoding: "utf8" });
  return [...info.matchAll(/Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts/g)].map((m) => ({
    w: Math.round((Number(m[1]) * 25.4) / 72),
    h: Math.round((Number(m[2]) * 25.4) / 72),
  }));
}
// The text of a PDF without any white space (the extraction splits kerned words).
export const pdfText = (path) => execFileSync("pdftotext", [path, "-"], { encoding: "utf8" }).replace(/\s+/g, "");
// The lines of a PDF as laid out, each without white space: a roll's two-sided rows stay whole.
export const pdfLines = (path) =>
  execFileSync("pdftotext", ["-layout", path, "-"], { encoding: "utf8" }).split("\n").map((l) => l.replace(/\s+/g, "")).filter((l) => l !== "");
// How far right the text of the first page reaches, in millimetres from the page's left edge.
export function textReach(path) {
  const boxes = execFileSync("pdftotext", ["-bbox", "-f", "1", "-l", "1", path, "-"], { encoding: "utf8" });
  const ends = [...boxes.matchAll(/xMax="([\d.]+)"/g)].map((m) => Number(m[1]));
  return (Math.max(0, ...ends) * 25.4) / 72;
}
// The first page as a picture among the artifacts; answers the picture's width in pixels.
export function keepPicture(path, name, dpi = 110) {
  execFileSync("pdftoppm", ["-png", "-r", String(dpi), "-f", "1", "-l", "1", "-singlefile", path, join(artifacts, name)]);
  return readFileSync(join(artifacts, `${name}.png`)).readUInt32BE(16);
}
// The share of white pixels on the first page: a dialog's backdrop greys the whole page.
// The first page in grey at this resolution: its size in pixels and one byte a pixel.
function greyPage(path, dpi) {
  const root = join(artifacts, "printed-grey");
  execFileSync("pdftoppm", ["-gray", "-r", String(dpi), "-f", "1", "-l", "1", "-singlefile", path, root]);
  const picture = readFileSync(`${root}.pgm`);
  rmSync(`${root}.pgm`, { force: true });
  // P5 <width> <height> 255, one byte a pixel after the header.
  const header = /^P5\s+(\d+)\s+(\d+)\s+255\s/.exec(picture.subarray(0, 40).toString("latin1"));
  return { width: Number(header[1]), height: Number(header[2]), pixels: picture.subarray(header[0].length) };
}
export function whiteShare(path) {
  const { pixels } = greyPage(path, 30);
  let white = 0;
  for (const p of pixels) if (p >= 250) white++;
  return white / pixels.length;
}

// Where the picture (a QR code) sits across the first page: the left and right margins, in
// pixels at 110 dpi, of the longest run of rows with ink in every one. Lines of text and rules
// have blank rows between them; a picture is one block.
export function pictureMargins(path) {
  const { width, height, pixels } = greyPage(path, 110);
  let best = null;
  let run = null;
  for (let y = 0; y <= height; y++) {
    let first = -1, last = -1;
    for (let x = 0; y < height && x < width; x++) if (pixels[y * width + x] < 128) { if (first < 0) first = x; last = x; }
    if (first >= 0) {
      run = run ? { rows: run.rows + 1, left: Math.min(run.left, first), right: Math.max(run.right, last) } : { rows: 1, left: first, right: last };
    } else {
      if (run && (!best || run.rows > best.rows)) best = run;
      run = null;
    }
  }
  return best && best.rows >= 40 ? { left: best.left, right: width - 1 - best.right, rows: best.rows } : null;
}

// Texts only the screen shows: the sidebar, the toasts' titles and texts around printing, and
// the dialogs open while a document prints. None belongs on paper.
const SCREEN_TEXTS = [
  "Inventory", "Suppliers", "Purchases", "Shopsettings", "Headsup", "Couldn'tdothat", "Sentto", "Saved,but", "Dayclosed",
  "Backuptoday", "Backupnow", "Later", "Printlabels", "Labelsfor", "Collectfrom", "Amountreceived",
];
export function assertOnlyTheDocument(text, name) {
  const seen = SCREEN_TEXTS.filter((t) => text.includes(t));
  assert.deepEqual(seen, [], `${name}: screen text on paper: ${text}`);
}

// Waits for the print window's file and moves it to `dest`; the job was done when print_page
// answered, this only covers a slow file system.
export async function takePrintedFile(file, dest) {
  let size = -1;
  for (let i = 0; i < 100; i++) {
    const now = existsSync(file) ? statSync(file).size : -1;
    if (now > 0 && now === size) {
      renameSync(file, dest);
      return dest;
    }
    size = now;
    await sleep(100);
  }
  assert.fail(`the print window wrote no PDF into ${file}`);
}
