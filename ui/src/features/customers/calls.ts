import type { Caller } from "../../lib/api";
import { CUSTOMERS_KEY, customerKey, KHATA_BOARD_KEY, SALES_KEY } from "../../lib/queryKeys";
import type { CustomerFieldsIn, CustomerQueryIn, KhataStatementRow } from "../../lib/wire.gen";
export type { Customer, CustomerPage, KhataReceipt, KhataStatement, KhataStatementRow, StatementPrint } from "../../lib/wire.gen";

export { CUSTOMERS_KEY, customerKey, KHATA_BOARD_KEY, SALES_KEY };

/** What `save_customer` takes of a customer: every field, as the form sends them; the limit in paise. */
export type CustomerInput = Required<CustomerFieldsIn>;

export type KhataKind = KhataStatementRow["kind"];
/** The ways a khata payment is taken at the desk; the core also knows "credit" (a bill on khata). */
export type PaymentMode = "cash" | "upi" | "card";

export type CustomerQuery = Required<Pick<CustomerQueryIn, "q" | "dues_only" | "limit">>;

export const customersKey = (query: CustomerQuery) => ["customers", "list", query.q, query.dues_only, query.limit] as const;
export const statementKey = (id: string, from: string) => ["customers", "statement", id, from] as const;

export const listCustomers = (api: Caller, query: CustomerQuery) =>
  api("list_customers", { query: { ...query, offset: 0 } });
export const getCustomer = (api: Caller, id: string) => api("get_customer", { id });
export const khataStatement = (api: Caller, customerId: string, from: string) =>
  api("khata_statement", { customer_id: customerId, from, to: "" });
export const statementPrint = (api: Caller, customerId: string, from: string) =>
  api("statement_print", { customer_id: customerId, from, to: "" });
export const khataReminder = (api: Caller, customerId: string) => api("khata_reminder", { customer_id: customerId });
export const collectKhata = (
  api: Caller,
  input: { request_id: string; customer_id: string; amount: number; mode: PaymentMode; note: string },
) => api("collect_khata", { input });
export const adjustKhata = (api: Caller, customerId: string, amount: number, reason: string) =>
  api("adjust_khata", { customer_id: customerId, amount, reason });

/** `id` is null for a new customer, else [id, version]; `opening_due` counts for a new customer only. */
export const saveCustomer = (
  api: Caller,
  args: { id: [string, number] | null; input: CustomerInput; opening_due: number | null },
) => api("save_customer", args);
export const DUES_TOTAL_KEY = ["customers", "dues-total"] as const;
