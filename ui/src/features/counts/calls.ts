import type { Caller } from "../../lib/api";
import { MEDICINES_KEY } from "../../lib/queryKeys";
import type { Medicine, StockCount } from "../../lib/wire.gen";
export type { CountDetail, CountTotals, HeldBatch, MedicineDetail, StockCount, StockCountLine, UncountedBatch } from "../../lib/wire.gen";

export { MEDICINES_KEY };

export type CountScope = StockCount["scope"];
export type CountStatus = StockCount["status"];

export type FoundMedicine = Pick<Medicine, "id" | "name" | "manufacturer" | "rack" | "stock_units">;

export const COUNTS_KEY = ["counts"] as const;
export const COUNT_RACKS_KEY = ["count-racks"] as const;
export const countKey = (id: string) => ["count", id] as const;

export const listCounts = (api: Caller) => api("list_counts");
export const countRacks = (api: Caller) => api("count_racks");
export const countDetail = (api: Caller, id: string) => api("count_detail", { id });
export const startCount = (api: Caller, input: { title: string; scope: CountScope; rack: string; note: string }) =>
  api("start_count", { input });
export const recordCount = (api: Caller, countId: string, batchId: string, units: number) =>
  api("record_count", { count_id: countId, batch_id: batchId, counted_units: units });
export const removeCountLine = (api: Caller, countId: string, lineId: string) =>
  api("remove_count_line", { count_id: countId, line_id: lineId });
export const postCount = (api: Caller, id: string, version: number, zeroUncounted: boolean) =>
  api("post_count", { id, version, zero_uncounted: zeroUncounted });
export const cancelCount = (api: Caller, id: string, version: number) => api("cancel_count", { id, version });
export const medicineDetail = (api: Caller, id: string) => api("medicine_detail", { id });
export const findMedicines = (api: Caller, q: string) =>
  api("list_medicines", {
    query: { q, filter: "all", schedule: null, limit: 8, offset: 0 },
  });
export const countFindKey = (q: string) => ["count-find", q] as const;
