export { BILLING_MISSING_KEY } from "./calls";
export { billLabel, newBill, readBill, type BillLine, type CounterBill, type CounterMedicine } from "./bill";
export { billingMissing, DRAFTS_KEY, listDrafts, saveDraft } from "./calls";
