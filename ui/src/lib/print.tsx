import type { ReactNode } from "react";
import { createRoot, type Root } from "react-dom/client";
import { flushSync } from "react-dom";
import { callCommand, normalizeError } from "./api";
import { showToast } from "./kit/toast";
import { readStored, writeStored } from "./storage";

export type PrintKind = "bill" | "document" | "label";

export interface PageSetup {
  size: string;
  margin: string;
}
export interface PrinterAdjustment {
  shift: number;
  scale: number;
}

const PRINTERS_KEY = "tq.printers.v1";

function printerChoices(): Record<string, unknown> {
  try {
    const v: unknown = JSON.parse(readStored(PRINTERS_KEY) ?? "{}");
    return typeof v === "object" && v !== null && !Array.isArray(v) ? (v as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

export function chosenPrinter(kind: PrintKind): string | null {
  const v = printerChoices()[kind];
  return typeof v === "string" && v !== "" ? v : null;
}

export function setChosenPrinter(kind: PrintKind, name: string): void {
  const all = printerChoices();
  if (name) all[kind] = name;
  else delete all[kind];
  writeStored(PRINTERS_KEY, JSON.stringify(all));
}

/** A page size in millimetres, or null for sizes the printer must work out itself ("80mm auto"). */
export function parsePageSize(size: string): { w: number; h: number } | null {
  const t = size.trim();
  const a = /^(A4|A5|A6)(\s+landscape)?$/i.exec(t);
  if (a) {
    const dims = { A4: [210, 297], A5: [148, 210], A6: [105, 148] }[a[1]!.toUpperCase() as "A4" | "A5" | "A6"];
    const [w, h] = dims as [number, number];
    return a[2] ? { w: h, h: w } : { w, h };
  }
  const m = /^([\d.]+)(mm|in)\s+([\d.]+)(mm|in)$/i.exec(t);
  if (!m) return null;
  const conv = (n: string, unit: string) => (unit.toLowerCase() === "in" ? Number(n) * 25.4 : Number(n));
  const w = conv(m[1]!, m[2]!);
  const h = conv(m[3]!, m[4]!);
  return Number.isFinite(w) && Number.isFinite(h) ? { w, h } : null;
}

/** The width in millimetres of a roll paper ("80mm auto"), whose length is the document's. */
function rollWidth(size: string): number | null {
  const m = /^([\d.]+)mm\s+auto$/i.exec(size.trim());
  const w = m ? Number(m[1]) : NaN;
  return Number.isFinite(w) && w > 0 ? w : null;
}

// A roll layout keeps the roll's width whatever page it lands on, never stretched across a sheet.
function rollRule(size: string): string {
  const w = rollWidth(size);
  return w === null ? "" : `#print-root .tq-page { width: ${w}mm; box-sizing: border-box; } `;
}

function adjustmentRule(adj: PrinterAdjustment | null | undefined): string {
  if (!adj || (adj.shift === 0 && adj.scale === 1)) return "";
  const offset = String(Number((adj.shift / adj.scale).toFixed(3)));
  return `@media print { #print-root .tq-page { zoom: ${adj.scale}; position: relative; left: ${offset}mm; } }`;
}

let printRoot: Root | null = null;

const nextFrame = () => new Promise<void>((r) => requestAnimationFrame(() => r()));

export async function renderPrintRoot(content: ReactNode, setup: PageSetup, adjustment?: PrinterAdjustment | null): Promise<boolean> {
  const host = document.getElementById("print-root");
  if (!host) return false;
  printRoot?.unmount();
  printRoot = createRoot(host);
  const css = `@page { size: ${setup.size}; margin: 0; } #print-root .tq-page { padding: ${setup.margin}; } ${rollRule(setup.size)}${adjustmentRule(adjustment)}`;
  flushSync(() =>
    printRoot!.render(
      <>
        <style>{css}</style>
        <div className="tq-page">{content}</div>
      </>,
    ),
  );
  await nextFrame();
  await nextFrame();
  await Promise.all(
    Array.from(host.querySelectorAll("img")).map((img) =>
      img.complete ? null : new Promise<void>((r) => {
        img.addEventListener("load", () => r(), { once: true });
        img.addEventListener("error", () => r(), { once: true });
      }),
    ),
  );
  return true;
}

const MM_PER_CSS_PX = 25.4 / 96;
// Room below a roll document, so rounding in the print system never spills a line onto a
// second page.
const ROLL_SLACK_MM = 4;

// The rendered document's length in millimetres, laid out at the roll's width out of sight
// for a moment (the print root is not drawn on screen); null when nothing could be measured.
function documentLength(widthMm: number): number | null {
  const host = document.getElementById("print-root");
  const page = host?.querySelector<HTMLElement>(".tq-page");
  if (!host || !page) return null;
  const before = host.getAttribute("style");
  host.style.cssText = `display: block; position: fixed; left: -10000px; top: 0; width: ${widthMm}mm; visibility: hidden;`;
  const px = page.getBoundingClientRect().height;
  if (before === null) host.removeAttribute("style");
  else host.setAttribute("style", before);
  return px > 0 ? Math.ceil(px * MM_PER_CSS_PX) + ROLL_SLACK_MM : null;
}

/**
 * The paper the print dialog starts with: the page's size, or a roll's width with the
 * document's own length; none where the paper is not known.
 */
function dialogPaper(setup: PageSetup): { width_mm: number | null; height_mm: number | null } {
  const size = parsePageSize(setup.size);
  if (size) return { width_mm: size.w, height_mm: size.h };
  const roll = rollWidth(setup.size);
  const length = roll === null ? null : documentLength(roll);
  return roll !== null && length !== null ? { width_mm: roll, height_mm: length } : { width_mm: null, height_mm: null };
}

export type PrintOutcome = "printed" | "cancelled" | "failed";

// One print at a time: a second print waits until the first has left the print root, so two
// quick prints can't replace each other's document before it reached the printer.
let printing: Promise<unknown> = Promise.resolve();

async function printNow(content: ReactNode, setup: PageSetup, adjustment: PrinterAdjustment | null | undefined, kind: PrintKind | null | undefined): Promise<PrintOutcome> {
  if (!(await renderPrintRoot(content, setup, adjustment))) return "failed";
  const printer = kind ? chosenPrinter(kind) : null;
  if (printer) {
    const size = parsePageSize(setup.size);
    try {
      await callCommand("print_to", { printer, width_mm: size?.w ?? null, height_mm: size?.h ?? null });
      showToast(`Sent to ${printer}`, "success");
      return "printed";
    } catch (e) {
      const message = normalizeError(e).message || "Couldn't reach the printer";
      showToast(`${message} — choose a printer`, "warning");
    }
  }
  try {
    // The print window answers once it is done with the page: null when printed.
    const answer = await callCommand("print_page", dialogPaper(setup));
    return answer === "cancelled" ? "cancelled" : "printed";
  } catch {
    try {
      window.print();
      return "printed";
    } catch {
      return "failed";
    }
  }
}

/**
 * Prints one document to the printer chosen for its kind, else through the print window, after
 * any print already under way. Resolves with what became of it; printing failures are toasts.
 */
export function printDocument(
  content: ReactNode,
  setup: PageSetup,
  adjustment?: PrinterAdjustment | null,
  kind?: PrintKind | null,
): Promise<PrintOutcome> {
  const run = printing.then(() => printNow(content, setup, adjustment, kind));
  printing = run.catch(() => undefined);
  return run;
}
