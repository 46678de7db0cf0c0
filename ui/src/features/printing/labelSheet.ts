// Where price labels go on the paper: the page of a roll or an A4 sheet, the type size a label's
// height allows, and the rows of a roll.
import { formatExpiry } from "../../lib/formats";
import type { PageSetup } from "../../lib/print";
import type { ShopSettings } from "../../lib/wire.gen";
import { money } from "./billPayload";

/** The shop's settings that lay out a sheet or roll of labels. */
export type LabelSettings = Pick<
  ShopSettings,
  | "shop_name" | "label_width_mm" | "label_height_mm" | "label_paper" | "label_columns" | "label_sheet_columns"
  | "label_gap_mm" | "label_show_shop" | "label_show_mrp" | "label_show_batch"
>;

/** One printed label. */
export interface LabelItem {
  key: string;
  name: string;
  barcode: string;
  mrp: number | null;
  batch_no: string | null;
  expiry: string | null;
}

/** At most this many labels go into one print. */
export const LABEL_LIMIT = 2000;

export const isSheet = (s: Pick<LabelSettings, "label_paper">) => s.label_paper === "a4";

const across = (n: number) => Math.max(1, Math.floor(n) || 1);

/** A sheet of A4 with a margin, or one row of the roll per page. */
export function labelPageSetup(s: LabelSettings): PageSetup {
  if (isSheet(s)) return { size: "210mm 297mm", margin: "8mm" };
  const cols = across(s.label_columns);
  const width = s.label_width_mm * cols + s.label_gap_mm * (cols - 1);
  return { size: `${width}mm ${s.label_height_mm}mm`, margin: "0" };
}

/** The name's size in points; the other rows are fractions of it. */
export const labelBaseSize = (heightMm: number) => Math.max(6, Math.min(10, heightMm / 3.2));

/** The labels of a roll in rows of `label_columns`, each row one page. */
export function rollRows<T>(items: T[], s: LabelSettings): T[][] {
  const cols = across(s.label_columns);
  const rows: T[][] = [];
  for (let i = 0; i < items.length; i += cols) rows.push(items.slice(i, i + cols));
  return rows;
}

/** The right of the bottom row: MRP, batch and expiry, as the settings ask. */
export function labelDetails(item: LabelItem, s: LabelSettings): string {
  return [
    s.label_show_mrp && item.mrp !== null && `MRP ₹${money(item.mrp)}`,
    s.label_show_batch && item.batch_no && `B ${item.batch_no}`,
    s.label_show_batch && item.expiry && `E ${formatExpiry(item.expiry)}`,
  ]
    .filter(Boolean)
    .join(" ");
}

/** A count typed in the label dialog: a whole number of 0 or more, else 0. */
export function labelCount(text: string): number {
  const t = text.trim();
  return /^\d+$/.test(t) ? Number(t) : 0;
}
