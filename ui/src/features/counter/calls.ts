import type { Caller } from "../../lib/api";
import type { BillInput } from "./bill";
import { BILLING_MISSING_KEY, CUSTOMERS_KEY, MEDICINES_KEY, SALES_KEY, STOCK_SUMMARY_KEY } from "../../lib/queryKeys";
export type { Batch, BillDraft, CounterBatches, Customer, Prescriber } from "../../lib/wire.gen";

export { BILLING_MISSING_KEY, CUSTOMERS_KEY, MEDICINES_KEY, SALES_KEY, STOCK_SUMMARY_KEY };

export type { BillQuote, QuoteProblem, SaleLine as QuoteSaleLine } from "../../lib/wire.gen";

export const DRAFTS_KEY = ["drafts"] as const;

export const searchMedicines = (api: Caller, q: string) =>
  api("list_medicines", { query: { q, filter: "all", schedule: null, limit: 12, offset: 0 } });
export const counterBatches = (api: Caller, medicineId: string) => api("counter_batches", { medicine_id: medicineId });
export const quoteBill = (api: Caller, input: BillInput) => api("quote_bill", { input });
export const postBill = (api: Caller, input: BillInput) => api("post_bill", { input });
export const repeatBill = (api: Caller, customerId: string) => api("repeat_bill", { customer_id: customerId });
export const counterUpiLink = (api: Caller, amount: number) => api("counter_upi_link", { amount });
export const billingMissing = (api: Caller) => api("billing_missing");
export const searchCustomers = (api: Caller, q: string) => api("search_customers", { q });
export const searchPrescribers = (api: Caller) => api("search_prescribers", { q: "" });
export const addPrescriber = (api: Caller, name: string) =>
  api("add_prescriber", { input: { name, reg_no: "", clinic: "", phone: "" } });
export const listDrafts = (api: Caller) => api("list_drafts");
export const saveDraft = (api: Caller, draft: { request_id: string; label: string; lines: number; payload: string }) =>
  api("save_draft", { draft });
export const dropDraft = (api: Caller, requestId: string, discard: boolean) =>
  api("drop_draft", { request_id: requestId, discard });
export const customerSearchKey = (asked: string) => ["customers", asked] as const;
export const PRESCRIBERS_KEY = ["prescribers"] as const;
export const upiLinkKey = (vpa: string, amount: number) => ["upi-link", vpa, amount] as const;
export const upiQrKey = (link: string | null | undefined) => ["upi-qr", link] as const;
export const findReturnKey = (q: string) => ["sales", "find-return", q] as const;
export const counterSearchKey = (asked: string) => ["counter-search", asked] as const;
export const counterBatchesKey = (medicineId: string) => ["counter-batches", medicineId] as const;
export const quoteKey = (asked: string) => ["quote", asked] as const;
