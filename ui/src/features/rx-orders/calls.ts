import type { Caller } from "../../lib/api";
import type { Customer, RxLineInputIn, RxOrder } from "../../lib/wire.gen";
export type { RxBillStart, RxOrder, RxOrderDetail, RxOrderLine } from "../../lib/wire.gen";

export type RxStatus = RxOrder["status"];
export type RxSource = RxOrder["source"];
export type RxDelivery = RxOrder["delivery"];

export type RxLineInput = Required<RxLineInputIn>;

/** What is typed for an order, besides its lines. */
export type RxOrderFields = Pick<
  RxOrder,
  "source" | "customer_id" | "customer_name" | "customer_phone" | "address" | "patient_name" | "prescriber_name" | "delivery" | "due_by" | "note"
>;

export interface RxInput extends RxOrderFields {
  lines: RxLineInput[];
}

export const RX_BOARD_KEY = ["board", "rx"] as const;
// Apart from the prescription photos' ["rx", request id].
export const rxKey = (id: string) => ["rx-order", id] as const;

export const rxDetail = (api: Caller, id: string) => api("rx_detail", { id });
export const createRx = (api: Caller, requestId: string, input: RxInput) =>
  api("create_rx", { request_id: requestId, input });
export const updateRx = (api: Caller, id: string, version: number, input: RxInput) =>
  api("update_rx", { id, version, input });
export const moveRx = (api: Caller, order: Pick<RxOrder, "id" | "version">, to: RxStatus, reason = "") =>
  api("move_rx", { id: order.id, version: order.version, to, reason });
export const packRxLine = (api: Caller, lineId: string, packed: boolean) =>
  api("pack_rx_line", { line_id: lineId, packed });
export const rxBillStart = (api: Caller, id: string) => api("rx_bill_start", { id });

/** A saved customer as the order form's phone look-up reads it. */
export type PhoneCustomer = Pick<Customer, "id" | "name" | "phone" | "address">;
export const phoneKey = (digits: string) => ["customers", "phone", digits] as const;
export const customersByPhone = (api: Caller, digits: string) =>
  api("list_customers", { query: { q: digits, dues_only: false, limit: 5, offset: 0 } });
