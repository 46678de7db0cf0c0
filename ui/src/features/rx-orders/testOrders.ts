// Orders as the core answers them, for the screen tests of orders and their board.
import type { RxOrder, RxOrderDetail, RxOrderLine } from "./calls";

export function rxOrder(over: Partial<RxOrder> = {}): RxOrder {
  return {
    id: "o1", version: 1, created_at: Date.UTC(2026, 2, 4, 5, 0), by_name: "Asha Menon", order_no: "PHRX/2526/000001",
    bill_request_id: "req-o1", source: "phone", status: "queue", status_at: 0, customer_id: null, customer_name: "Meena Pillai",
    customer_phone: "9847012345", address: "", patient_name: "", prescriber_name: "", delivery: "pickup", due_by: "", note: "",
    hold_reason: "", cancel_reason: null, sale_id: null, bill_no: null, bill_total: null, lines: 2, packed: 0, photos: 0, est_total: 9_000,
    ...over,
  };
}

export function rxLine(id: string, name: string, barcode: string, over: Partial<RxOrderLine> = {}): RxOrderLine {
  return {
    id, position: 1, medicine_id: `m-${id}`, name, units: 10, packed: false, note: "", pack_size: 10, pack_unit: "strip",
    loose_unit: "tablet", barcode, rack: "", stock_units: 100, ...over,
  };
}

export const rxDetailOf = (order: Partial<RxOrder>, lines: RxOrderLine[]): RxOrderDetail => ({ order: rxOrder(order), lines });
