import { openFileDialog, saveFileDialog, type Caller } from "../../lib/api";
import type { ColumnMap, ImportIssue, ImportSettingsIn } from "../../lib/wire.gen";
export type { ColumnMap, ImportIssue, ImportSettingsIn, ImportOutcome, ImportPlan, ImportPreview, ImportRecord } from "../../lib/wire.gen";

export type ColumnField = ColumnMap["field"];
export type DateOrder = ImportSettingsIn["date_order"];
export type IssueLevel = ImportIssue["level"];

/** What `import_plan` and `import_commit` take: every field, as the import screen sends them. */
export type ImportSettings = Required<ImportSettingsIn>;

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
