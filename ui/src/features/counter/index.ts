export { billLabel, type BillLine, type CounterBill, type CounterMedicine, newBill, readBill } from "./bill";
export { BILLING_MISSING_KEY, billingMissing, DRAFTS_KEY, listDrafts, saveDraft } from "./calls";
