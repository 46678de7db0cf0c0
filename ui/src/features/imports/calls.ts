import { openFileDialog, saveFileDialog, type Caller } from "../../lib/api";
import type { ColumnMap, ImportIssue } from "../../lib/wire.gen";
export type { ColumnMap, ImportIssue, ImportOutcome, ImportPlan, ImportPreview, ImportRecord } from "../../lib/wire.gen";

export type ColumnField =
  | "name" | "manufacturer" | "salt" | "category" | "pack" | "hsn" | "gst" | "schedule" | "barcode" | "rack" | "reorder"
  | "batch" | "expiry" | "mrp" | "sale" | "cost" | "qty" | "loose" | "free" | "discount";
export type DateOrder = "dmy" | "mdy" | "ymd";
export type IssueLevel = ImportIssue["level"];

export interface ImportSettings {
  path: string;
  file_sha256: string;
  sheet: string | null;
  header_line: number;
  columns: ColumnMap[];
  date_order: DateOrder;
  add_stock: boolean;
  qty_in_units: boolean;
  default_gst_bp: number | null;
  default_hsn: string;
  source: string;
}

export const IMPORTS_KEY = ["imports"] as const;
export const REFRESHED_KEYS = [["medicines"], ["stock-summary"], IMPORTS_KEY] as const;

export const importPreview = (api: Caller, path: string, sheet: string | null, headerLine: number | null) =>
  api("import_preview", { path, sheet, header_line: headerLine });
export const importPlan = (api: Caller, settings: ImportSettings) => api("import_plan", { settings });
export const importCommit = (api: Caller, settings: ImportSettings, leaveOutErrors: boolean) =>
  api("import_commit", { settings, leave_out_errors: leaveOutErrors });
export const listImports = (api: Caller) => api("list_imports");
export const undoImport = (api: Caller, id: string) => api("undo_import", { id });
export const saveCsv = (api: Caller, path: string, contents: string) => api("save_csv", { path, contents });

/** Asks for the stock list; null when the dialog is cancelled. */
export async function pickStockList(): Promise<string | null> {
  const chosen = await openFileDialog({ filters: [{ name: "Stock list", extensions: ["xlsx", "xls", "xlsb", "ods", "csv", "txt"] }] });
  return Array.isArray(chosen) ? (chosen[0] ?? null) : chosen;
}

export function pickCsvTarget(defaultPath: string): Promise<string | null> {
  return saveFileDialog({ defaultPath, filters: [{ name: "CSV", extensions: ["csv"] }] });
}
