import { beforeEach, describe, expect, it, vi } from "vitest";
import { fakeCore, Refusal } from "../test/fakeCore";
import { chosenPrinter, parsePageSize, printDocument, setChosenPrinter } from "./print";

const sent = () => fakeCore.calls.map(([name]) => name);
const toasts: unknown[] = [];
window.addEventListener("tq:toast", (e) => toasts.push((e as CustomEvent).detail));

beforeEach(() => {
  toasts.length = 0;
  localStorage.clear();
  document.body.innerHTML = "<div id='root'></div><div id='print-root' class='palette-fixed'></div>";
});

describe("parsePageSize", () => {
  it.each([
    ["A4", { w: 210, h: 297 }],
    ["a5 Landscape", { w: 210, h: 148 }],
    [" A6 ", { w: 105, h: 148 }],
    ["100mm 150mm", { w: 100, h: 150 }],
    ["8.5in 11in", { w: 215.9, h: 279.4 }],
    ["80mm auto", null],
    ["58mm auto", null],
  ])("%s", (size, out) => {
    const got = parsePageSize(size);
    if (out === null) expect(got).toBeNull();
    else {
      expect(got!.w).toBeCloseTo(out.w, 6);
      expect(got!.h).toBeCloseTo(out.h, 6);
    }
  });
});

describe("printer choices", () => {
  it("treats unreadable storage as empty and replaces it on the next choice", () => {
    localStorage.setItem("tq.printers.v1", "not json");
    expect(chosenPrinter("bill")).toBeNull();
    setChosenPrinter("bill", "TVS-RP3160");
    expect(chosenPrinter("bill")).toBe("TVS-RP3160");
    setChosenPrinter("bill", "");
    expect(JSON.parse(localStorage.getItem("tq.printers.v1")!)).toEqual({});
  });
});

describe("printDocument", () => {
  it("renders into the print root and opens the print window when no printer is chosen", async () => {
    fakeCore.commands.print_page = () => null;
    await printDocument(<p>sheet</p>, { size: "A4", margin: "15mm" });
    expect(document.querySelector("#print-root .tq-page")!.textContent).toBe("sheet");
    expect(document.querySelector("#print-root style")!.textContent).toContain("@page { size: A4; margin: 0; }");
    expect(sent()).toEqual(["print_page"]);
    expect(toasts).toEqual([]);
  });

  it("sends to the chosen printer, and on failure warns and falls back to the window", async () => {
    setChosenPrinter("bill", "Thermal");
    fakeCore.commands.print_to = () => {
      throw new Refusal("internal", "printer not found");
    };
    fakeCore.commands.print_page = () => null;
    await printDocument(<p>bill</p>, { size: "80mm auto", margin: "2mm 3mm" }, { shift: 3, scale: 0.9 }, "bill");
    expect(fakeCore.calls[0]).toEqual(["print_to", { printer: "Thermal", width_mm: null, height_mm: null }]);
    expect(sent()).toEqual(["print_to", "print_page"]);
    expect(toasts).toEqual([{ text: "printer not found — choose a printer", tone: "warning" }]);
    expect(document.querySelector("#print-root style")!.textContent).toContain("zoom: 0.9; position: relative; left: 3.333mm;");
  });

  it("prints one document at a time and tells what became of each", async () => {
    const seen: string[] = [];
    fakeCore.commands.print_page = () => {
      seen.push(document.querySelector("#print-root .tq-page")!.textContent ?? "");
      return seen.length === 1 ? null : "cancelled";
    };
    const first = printDocument(<p>bill A</p>, { size: "A5", margin: "7mm 8mm" });
    const second = printDocument(<p>bill B</p>, { size: "A5", margin: "7mm 8mm" });
    expect(await Promise.all([first, second])).toEqual(["printed", "cancelled"]);
    expect(seen).toEqual(["bill A", "bill B"]);
  });

  // The print window starts with the document's paper; a roll keeps its width on any page and
  // its length is the document's own (here 370 CSS pixels, 97.9 mm, laid out at the roll's width).
  it.each([
    ["80mm auto", "2mm 3mm", { width_mm: 80, height_mm: 102 }, "width: 80mm;"],
    ["58mm auto", "2mm 2mm", { width_mm: 58, height_mm: 102 }, "width: 58mm;"],
    ["210mm 297mm", "10mm 12mm", { width_mm: 210, height_mm: 297 }, null],
    ["A5 landscape", "7mm 8mm", { width_mm: 210, height_mm: 148 }, null],
    ["letter", "7mm", { width_mm: null, height_mm: null }, null],
  ])("a %s document opens the print window on its paper", async (size, margin, paper, roll) => {
    fakeCore.commands.print_page = () => null;
    const widths: string[] = [];
    const measure = vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(function (this: HTMLElement) {
      widths.push(document.getElementById("print-root")!.style.width);
      return { height: this.classList.contains("tq-page") ? 370 : 0 } as DOMRect;
    });
    await printDocument(<p>slip</p>, { size, margin });
    measure.mockRestore();
    expect(fakeCore.calls).toEqual([["print_page", paper]]);
    const rule = document.querySelector("#print-root style")!.textContent!;
    if (roll) {
      expect(rule).toContain(`#print-root .tq-page { ${roll} box-sizing: border-box; }`);
      expect(widths).toEqual([roll.slice(7, -1)]);
    } else expect(rule).not.toContain("width:");
    expect(document.getElementById("print-root")!.getAttribute("style")).toBeNull();
  });

  it("uses the web view's own print when the print window fails", async () => {
    // No print_page in this core: the window answers "Command print_page not found".
    const print = vi.spyOn(window, "print").mockImplementation(() => {});
    await printDocument(<p>x</p>, { size: "A4", margin: "15mm" });
    expect(print).toHaveBeenCalledTimes(1);
  });
});
