import type { Caller } from "../../lib/api";
import type { SUPPLIER_PAY_MODE_LABELS } from "../../lib/vocab";
import type { ShopSettings } from "../shop-settings";
import { PURCHASE_BOARD_KEY, PURCHASES_KEY, SALES_TODAY_KEY, SUPPLIERS_KEY, supplierKey } from "../../lib/queryKeys";
import type { Supplier } from "../../lib/wire.gen";
export type { Supplier, SupplierPage } from "../../lib/wire.gen";

export { PURCHASE_BOARD_KEY, PURCHASES_KEY, SALES_TODAY_KEY, SUPPLIERS_KEY, supplierKey };

export type SupplierPayMode = keyof typeof SUPPLIER_PAY_MODE_LABELS;

export interface SupplierFields {
  name: string;
  contact_person: string;
  phone: string;
  email: string;
  address: string;
  gstin: string;
  state_code: string;
  dl_no: string;
  credit_days: number;
  notes: string;
}

export interface SupplierQuery {
  q: string;
  dues_only: boolean;
  include_inactive: boolean;
  limit: number;
}

export type LedgerKind = "opening" | "purchase" | "payment" | "return" | "cancel" | "adjust";

export interface LedgerRow {
  date: string;
  at: number;
  kind: LedgerKind;
  amount: number;
  mode: SupplierPayMode | null;
  pay_ref: string;
  note: string;
  reference: string;
  purchase_id: string | null;
  return_id: string | null;
  payment_id: string | null;
  balance: number;
  by_name: string | null;
}

export interface SupplierStatement {
  supplier: Supplier;
  from: string;
  to: string;
  opening: number;
  rows: LedgerRow[];
  closing: number;
  debits: number;
  credits: number;
}

export interface SupplierVoucher {
  payment: {
    id: string;
    supplier_id: string;
    voucher_no: string;
    date: string;
    amount: number;
    mode: SupplierPayMode;
    pay_ref: string;
    note: string;
    by_name: string | null;
  };
  supplier: Supplier;
  shop: ShopSettings;
  balance_after: number;
  amount_words: string;
  printed_by: string;
}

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
