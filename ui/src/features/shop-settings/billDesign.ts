// The bill design screen's rules: paper families, the preview's width and what the number boxes
// and the logo accept.
import { isDotMatrix, isThermal } from "../printing";

export type PaperFamily = "thermal" | "dot_matrix" | "sheet";

export function paperFamily(paper: string): PaperFamily {
  if (isThermal(paper)) return "thermal";
  if (isDotMatrix(paper)) return "dot_matrix";
  return "sheet";
}

/** The paper's width in millimetres, as the preview draws it. */
export function paperWidthMm(s: { bill_paper: string; bill_orientation?: string; bill_custom_width_mm?: number }): number {
  const sideways = s.bill_orientation === "landscape";
  switch (s.bill_paper) {
    case "thermal_80":
      return 80;
    case "thermal_58":
      return 58;
    case "a4":
      return sideways ? 297 : 210;
    case "a6":
      return sideways ? 148 : 105;
    case "custom":
      return s.bill_custom_width_mm ?? 0;
    case "dot_matrix_half":
    case "dot_matrix_full":
      return 210;
    default:
      return sideways ? 210 : 148;
  }
}

export const MM_PX = 3.7795;

/** How far the preview shrinks a page so its whole width shows in a box that wide. */
export const previewZoom = (boxWidthPx: number, paperMm: number) => (paperMm > 0 ? Math.min(1, (boxWidthPx - 2) / (paperMm * MM_PX)) : 1);

/** A number box keeps only the digits typed, as a whole number up to the cap. */
export function cappedNumber(text: string, cap: number): number {
  const digits = text.replace(/\D/g, "");
  return Math.min(cap, digits === "" ? 0 : Number(digits));
}

export const LOGO_MAX_BYTES = 200 * 1024;

/** Why a picked file can't be the logo, or null when it can. */
export function logoProblem(file: { type: string; size: number }): string | null {
  if (file.type !== "image/png" && file.type !== "image/jpeg") return "The logo must be a PNG or JPEG picture";
  if (file.size > LOGO_MAX_BYTES) return "The logo must be under 200 KB — save it smaller and try again";
  return null;
}
