import type { AdjustInput, BatchInputIn, OpeningStockInputIn } from "../../lib/wire.gen";
import type { Caller } from "../../lib/api";
import { MEDICINES_KEY, STOCK_SUMMARY_KEY } from "../../lib/queryKeys";
import type { Medicine, MedicineFields, MedicinePage, MedicineQueryIn, StockMove } from "../../lib/wire.gen";
export type { Batch, Medicine, MedicineDetail, MedicineFields, MedicinePage, StarterEntry, StockMove, StockSummary } from "../../lib/wire.gen";

export { MEDICINES_KEY, STOCK_SUMMARY_KEY };

export type StockFilter = MedicineQueryIn["filter"];
export type Schedule = Medicine["schedule"];

export type StockMoveKind = StockMove["kind"];

export type ListQuery = Required<MedicineQueryIn>;

export const STARTER_LIST_KEY = ["starter-list"] as const;
export const medicineKey = (id: string) => ["medicine", id] as const;

export const stockSummary = (api: Caller) => api("stock_summary");
export const listMedicines = (api: Caller, query: ListQuery) => api("list_medicines", { query });

/** The most rows the core answers in one call. */
export const CORE_PAGE_MAX = 500;

/**
 * The first `limit` rows from offset 0. Up to the core's page size that is one call; a longer
 * list is read in core-sized pages one after another, since one call would stop at 500.
 */
export async function listFirstMedicines(api: Caller, query: Omit<ListQuery, "offset">): Promise<MedicinePage> {
  const rows: Medicine[] = [];
  let total = 0;
  for (let offset = 0; offset < query.limit; offset += CORE_PAGE_MAX) {
    const page = await listMedicines(api, { ...query, limit: Math.min(CORE_PAGE_MAX, query.limit - offset), offset });
    rows.push(...page.rows);
    total = page.total;
    if (page.rows.length < CORE_PAGE_MAX) break;
  }
  return { rows, total };
}
export const medicineDetail = (api: Caller, id: string) => api("medicine_detail", { id });
export const setMedicineActive = (api: Caller, id: string, version: number, active: boolean) =>
  api("set_medicine_active", { id, version, active });
export const saveMedicine = (api: Caller, key: [string, number] | null, input: MedicineFields) =>
  api("save_medicine", { id: key, input });
export const addOpeningStock = (api: Caller, input: OpeningStockInputIn) => api("add_opening_stock", { input });
export const updateBatch = (api: Caller, input: BatchInputIn) => api("update_batch", { input });
export const adjustStock = (api: Caller, input: AdjustInput) => api("adjust_stock", { input });
export const ensureBarcodes = (api: Caller, medicineIds: string[]) => api("ensure_barcodes", { medicine_ids: medicineIds });
export const starterList = (api: Caller) => api("starter_list");
export const addStarter = (api: Caller, picks: number[]) => api("add_starter", { picks });
export const medicinesKey = (q: string, filter: StockFilter, schedule: Schedule | null, limit: number) => [...MEDICINES_KEY, q, filter, schedule, limit] as const;
