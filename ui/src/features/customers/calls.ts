import type { Caller } from "../../lib/api";
import type { ShopSettings } from "../shop-settings";
import { CUSTOMERS_KEY, customerKey, KHATA_BOARD_KEY, SALES_KEY } from "../../lib/queryKeys";
import type { Customer } from "../../lib/wire.gen";
export type { Customer, CustomerPage } from "../../lib/wire.gen";

export { CUSTOMERS_KEY, customerKey, KHATA_BOARD_KEY, SALES_KEY };

/** What `save_customer` takes of a customer; the limit in paise. */
export interface CustomerInput {
  name: string;
  phone: string;
  address: string;
  gstin: string;
  state_code: string;
  credit_limit: number;
  notes: string;
}

export type KhataKind = "opening" | "sale" | "payment" | "return" | "cancel" | "adjust";
export type PaymentMode = "cash" | "upi" | "card";

export interface KhataRow {
  date: string;
  at: number;
  kind: KhataKind;
  amount: number;
  mode: PaymentMode | null;
  note: string;
  reference: string;
  sale_id: string | null;
  balance: number;
  by_name: string | null;
}

export interface KhataStatement {
  customer: Customer;
  from: string;
  to: string;
  opening: number;
  rows: KhataRow[];
  closing: number;
  debits: number;
  credits: number;
}

export interface KhataReceipt {
  receipt_no: string;
  date: string;
  amount: number;
  mode: PaymentMode;
  note: string;
  customer: Customer;
  received_by: string;
  shop: ShopSettings;
}

export interface StatementPrint {
  shop: ShopSettings;
  printed_by: string;
  today: string;
  statement: KhataStatement;
}

export interface CustomerQuery {
  q: string;
  dues_only: boolean;
  limit: number;
}

export const customersKey = (query: CustomerQuery) => ["customers", "list", query.q, query.dues_only, query.limit] as const;
export const statementKey = (id: string, from: string) => ["customers", "statement", id, from] as const;

export const listCustomers = (api: Caller, query: CustomerQuery) =>
  api("list_customers", { query: { ...query, offset: 0 } });
export const getCustomer = (api: Caller, id: string) => api("get_customer", { id });
export const khataStatement = (api: Caller, customerId: string, from: string) =>
  api("khata_statement", { customer_id: customerId, from, to: "" }) as Promise<KhataStatement>;
export const statementPrint = (api: Caller, customerId: string, from: string) =>
  api("statement_print", { customer_id: customerId, from, to: "" }) as Promise<StatementPrint>;
export const khataReminder = (api: Caller, customerId: string) => api("khata_reminder", { customer_id: customerId });
export const collectKhata = (
  api: Caller,
  input: { request_id: string; customer_id: string; amount: number; mode: PaymentMode; note: string },
) => api("collect_khata", { input }) as Promise<KhataReceipt>;
export const adjustKhata = (api: Caller, customerId: string, amount: number, reason: string) =>
  api("adjust_khata", { customer_id: customerId, amount, reason });

/** `id` is null for a new customer, else [id, version]; `opening_due` counts for a new customer only. */
export const saveCustomer = (
  api: Caller,
  args: { id: [string, number] | null; input: CustomerInput; opening_due: number | null },
) => api("save_customer", args);
export const DUES_TOTAL_KEY = ["customers", "dues-total"] as const;
