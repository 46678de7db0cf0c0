import { openFileDialog, type Caller } from "../../lib/api";
import type { ColumnMap, DateOrder } from "../imports";
import type { PurchaseMatch } from "../../lib/wire.gen";
export type { PurchaseFileLine, PurchaseFilePreview, PurchaseFileResult, PurchaseMatch } from "../../lib/wire.gen";

export interface PurchaseFileSettings {
  supplier_id: string;
  path: string;
  file_sha256: string;
  sheet: string | null;
  header_line: number;
  columns: ColumnMap[];
  date_order: DateOrder;
}

export const purchaseFilePreview = (api: Caller, supplierId: string, path: string, sheet: string | null, headerLine: number | null) =>
  api("purchase_file_preview", { supplier_id: supplierId, path, sheet, header_line: headerLine });
export const purchaseFileRead = (api: Caller, settings: PurchaseFileSettings) => api("purchase_file_read", { settings });
export const rememberPurchaseMatches = (api: Caller, supplierId: string, matches: PurchaseMatch[]) =>
  api("remember_purchase_matches", { supplier_id: supplierId, matches });

/** Asks for the supplier's bill file; null when the dialog is cancelled. */
export async function pickSupplierBill(): Promise<string | null> {
  const chosen = await openFileDialog({ filters: [{ name: "Supplier bill", extensions: ["csv", "txt", "xlsx", "xls", "xlsb", "ods"] }] });
  return Array.isArray(chosen) ? (chosen[0] ?? null) : chosen;
}
