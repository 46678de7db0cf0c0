import type { Caller } from "../../lib/api";
import type { ReportColumn, ReportInfo, ReportParamsIn, ReportResult } from "../../lib/wire.gen";
export type { ReportColumn, ReportInfo, ReportResult } from "../../lib/wire.gen";

export type ReportNeed = ReportInfo["needs"][number];
export type ColumnKind = ReportColumn["kind"];
/** One cell of a row or of the totals: a whole or real number, a text, or null. */
export type ReportCell = ReportResult["totals"][number];

/** What every run and export sends: empty dates, a null medicine and 0 days where not needed. */
export type ReportParams = Required<ReportParamsIn>;

/** A medicine as the picker lists it. */
export interface PickMedicine {
  id: string;
  name: string;
  manufacturer: string;
  pack_label: string;
}

export type GstForm = "gstr1" | "gstr3b";

export const CATALOG_KEY = ["report_catalog"] as const;
export const reportKey = (key: string, params: ReportParams) => ["report", key, params] as const;
export const medicineSearchKey = (text: string) => ["report_medicine_search", text] as const;

export const reportCatalog = (api: Caller) => api("report_catalog");
export const runReport = (api: Caller, key: string, params: ReportParams) => api("run_report", { key, params });
export const exportReport = (api: Caller, key: string, params: ReportParams, path: string) =>
  api("export_report", { key, params, path });
export const gstReturnJson = (api: Caller, form: GstForm, from: string, to: string, path: string) =>
  api("gst_return_json", { form, from, to, path });
export const searchMedicines = (api: Caller, q: string) =>
  api("list_medicines", { query: { q, filter: "all", schedule: null, limit: 15, offset: 0 } });
