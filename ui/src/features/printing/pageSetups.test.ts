import { describe, expect, it } from "vitest";
import { parsePageSize } from "../../lib/print";
import { sampleSettings } from "../../test/settings";
import { billKindAdjustment, billKindPageSetup, billPageSetup, documentPageSetup, printerAdjustment, saleBillAdjustment } from "./pageSetups";

const paperOf = (bill_paper: string, over: Parameters<typeof sampleSettings>[0] = {}) => sampleSettings({ bill_paper, ...over });

describe("page setups", () => {
  it.each([
    ["thermal_80", "portrait", { size: "80mm auto", margin: "2mm 3mm" }, null],
    ["thermal_58", "portrait", { size: "58mm auto", margin: "2mm 2mm" }, null],
    ["a4", "landscape", { size: "297mm 210mm", margin: "10mm 12mm" }, { w: 297, h: 210 }],
    ["a5", "landscape", { size: "210mm 148mm", margin: "7mm 8mm" }, { w: 210, h: 148 }],
    ["a6", "portrait", { size: "105mm 148mm", margin: "5mm 5mm" }, { w: 105, h: 148 }],
    ["custom", "landscape", { size: "100mm 150mm", margin: "5mm 6mm" }, { w: 100, h: 150 }],
    ["dot_matrix_half", "landscape", { size: "210mm 140mm", margin: "6mm 8mm" }, { w: 210, h: 140 }],
    ["dot_matrix_full", "landscape", { size: "210mm 297mm", margin: "8mm 10mm" }, { w: 210, h: 297 }],
    ["something else", "portrait", { size: "148mm 210mm", margin: "7mm 8mm" }, { w: 148, h: 210 }],
  ])("%s %s", (paper, orientation, setup, sent) => {
    const shop = sampleSettings({ bill_paper: paper, bill_orientation: orientation, bill_custom_width_mm: 100, bill_custom_height_mm: 150 });
    expect(billPageSetup(shop)).toEqual(setup);
    expect(parsePageSize(setup.size)).toEqual(sent);
  });

  it("puts documents on A4 unless the bill printer takes A-size sheets, and slips on the roll", () => {
    expect(documentPageSetup(paperOf("thermal_80"))).toEqual({ size: "210mm 297mm", margin: "10mm 12mm" });
    expect(documentPageSetup(paperOf("dot_matrix_half"))).toEqual({ size: "210mm 297mm", margin: "10mm 12mm" });
    expect(documentPageSetup(paperOf("a5"))).toEqual({ size: "148mm 210mm", margin: "7mm 8mm" });
    expect(billKindPageSetup(paperOf("thermal_58"))).toEqual({ size: "58mm auto", margin: "2mm 2mm" });
    expect(billKindPageSetup(paperOf("dot_matrix_full"))).toEqual({ size: "210mm 297mm", margin: "10mm 12mm" });
  });

  it("reads the printer adjustment, 0 counting as none", () => {
    expect(printerAdjustment(paperOf("a4", { printer_shift_mm: 3, printer_scale_pct: 90 }))).toEqual({ shift: 3, scale: 0.9 });
    expect(printerAdjustment(paperOf("a4", { printer_shift_mm: 0, printer_scale_pct: 0 }))).toBeNull();
    const dot = paperOf("dot_matrix_half", { printer_shift_mm: 2, printer_scale_pct: 100 });
    expect(saleBillAdjustment(dot)).toBeNull();
    expect(billKindAdjustment(dot)).toEqual({ shift: 2, scale: 1 });
    expect(billKindAdjustment({ ...dot, bill_paper: "thermal_80" })).toBeNull();
  });
});
