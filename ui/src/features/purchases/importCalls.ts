import { openFileDialog, type Caller } from "../../lib/api";
import type { PurchaseFileSettingsIn, PurchaseMatch } from "../../lib/wire.gen";
export type { PurchaseFileLine, PurchaseFileSettingsIn, PurchaseFilePreview, PurchaseFileResult, PurchaseMatch } from "../../lib/wire.gen";

/** What `purchase_file_read` takes: every field, as the file dialog sends them. */
export type PurchaseFileSettings = Required<PurchaseFileSettingsIn>;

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
