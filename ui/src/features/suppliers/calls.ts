import type { Caller } from "../../lib/api";
import type { SUPPLIER_PAY_MODE_LABELS } from "../../lib/vocab";
import { PURCHASE_BOARD_KEY, PURCHASES_KEY, SALES_TODAY_KEY, SUPPLIERS_KEY, supplierKey } from "../../lib/queryKeys";
import type { SupplierFieldsIn, SupplierLedgerRow, SupplierQueryIn } from "../../lib/wire.gen";
export type { Supplier, SupplierLedgerRow, SupplierPage, SupplierStatement, SupplierVoucher } from "../../lib/wire.gen";

export { PURCHASE_BOARD_KEY, PURCHASES_KEY, SALES_TODAY_KEY, SUPPLIERS_KEY, supplierKey };

export type SupplierPayMode = keyof typeof SUPPLIER_PAY_MODE_LABELS;

/** What `save_supplier` takes of a supplier: every field, as the form sends them. */
export type SupplierFields = Required<SupplierFieldsIn>;

export type SupplierQuery = Required<Omit<SupplierQueryIn, "offset">>;

export type LedgerKind = SupplierLedgerRow["kind"];

export const suppliersKey = (query: SupplierQuery) => ["suppliers", "list", query.q, query.dues_only, query.limit] as const;
export const ledgerKey = (id: string, from: string) => ["suppliers", "ledger", id, from] as const;

export const listSuppliers = (api: Caller, query: SupplierQuery) =>
  api("list_suppliers", { query: { ...query, offset: 0 } });
export const getSupplier = (api: Caller, id: string) => api("get_supplier", { id });
export const saveSupplier = (
  api: Caller,
  id: [string, number] | null,
  input: SupplierFields,
  active: boolean,
  openingDue: number | null,
) => api("save_supplier", { id, input, active, opening_due: openingDue });
export const supplierLedger = (api: Caller, supplierId: string, from: string) =>
  api("supplier_ledger", { supplier_id: supplierId, from, to: "" });
export const paySupplier = (
  api: Caller,
  input: { request_id: string; supplier_id: string; amount: number; mode: SupplierPayMode; pay_ref: string; note: string },
) => api("pay_supplier", { input });
export const supplierVoucher = (api: Caller, id: string) => api("supplier_voucher", { id });
export const adjustSupplier = (api: Caller, supplierId: string, amount: number, reason: string) =>
  api("adjust_supplier", { supplier_id: supplierId, amount, reason });
