// Which paper each printed document goes on, from the shop's bill paper, and the shop's
// printer adjustment. Bills follow the bill paper; A4 documents go on the shop's A-size paper,
// or on A4 when the bill printer takes no sheets.
import type { PageSetup, PrinterAdjustment } from "../../lib/print";
import type { ShopSettings } from "../../lib/wire.gen";

/** The shop's settings that choose a document's paper. */
export type PaperSettings = Pick<
  ShopSettings,
  "bill_paper" | "bill_orientation" | "bill_custom_width_mm" | "bill_custom_height_mm" | "printer_shift_mm" | "printer_scale_pct"
>;

export const isThermal = (paper: string) => paper === "thermal_80" || paper === "thermal_58";
export const isDotMatrix = (paper: string) => paper.startsWith("dot_matrix");

const A4_SHEET: PageSetup = { size: "210mm 297mm", margin: "10mm 12mm" };

function sheet(w: number, h: number, landscape: boolean, margin: string): PageSetup {
  return { size: landscape ? `${h}mm ${w}mm` : `${w}mm ${h}mm`, margin };
}

export function billPageSetup(shop: PaperSettings): PageSetup {
  const landscape = shop.bill_orientation === "landscape";
  switch (shop.bill_paper) {
    case "thermal_80":
      return { size: "80mm auto", margin: "2mm 3mm" };
    case "thermal_58":
      return { size: "58mm auto", margin: "2mm 2mm" };
    case "a4":
      return sheet(210, 297, landscape, "10mm 12mm");
    case "a6":
      return sheet(105, 148, landscape, "5mm 5mm");
    case "custom":
      return { size: `${shop.bill_custom_width_mm}mm ${shop.bill_custom_height_mm}mm`, margin: "5mm 6mm" };
    case "dot_matrix_half":
      return { size: "210mm 140mm", margin: "6mm 8mm" };
    case "dot_matrix_full":
      return { size: "210mm 297mm", margin: "8mm 10mm" };
    default:
      return sheet(148, 210, landscape, "7mm 8mm");
  }
}

export function documentPageSetup(shop: PaperSettings): PageSetup {
  return isThermal(shop.bill_paper) || isDotMatrix(shop.bill_paper) ? A4_SHEET : billPageSetup(shop);
}

/** Receipts, returns, vouchers and day-close slips: the thermal roll when bills use one. */
export function billKindPageSetup(shop: PaperSettings): PageSetup {
  return isDotMatrix(shop.bill_paper) ? documentPageSetup(shop) : billPageSetup(shop);
}

export function printerAdjustment(shop: PaperSettings): PrinterAdjustment | null {
  const shift = shop.printer_shift_mm || 0;
  const scale = (shop.printer_scale_pct || 100) / 100;
  return shift === 0 && scale === 1 ? null : { shift, scale };
}

export function billKindAdjustment(shop: PaperSettings): PrinterAdjustment | null {
  return isThermal(shop.bill_paper) ? null : printerAdjustment(shop);
}

/** A sale bill: no adjustment on thermal or dot-matrix paper. */
export function saleBillAdjustment(shop: PaperSettings): PrinterAdjustment | null {
  return isThermal(shop.bill_paper) || isDotMatrix(shop.bill_paper) ? null : printerAdjustment(shop);
}
