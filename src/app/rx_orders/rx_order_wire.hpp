#pragma once
// The wire layouts of prescription orders, the bills started from them or from a past bill,
// and their commands' arguments. One layout per record serves reading and writing alike.
#include "app/rx_orders/bill_starts.hpp"
#include "app/rx_orders/rx_order.hpp"
#include "app/rx_orders/rx_order_entry.hpp"
#include "app/rx_orders/rx_order_reads.hpp"
#include "app/rx_orders/rx_order_states.hpp"
#include "app/wire/reader.hpp"

namespace rv::app::wire {
// id, version, created_at, by_name, order_no, bill_request_id, source, status, status_at,
// customer_id, customer_name, customer_phone, address, patient_name, prescriber_name,
// delivery, due_by, note, hold_reason, cancel_reason, sale_id, bill_no, bill_total, lines,
// packed, photos, est_total; absent values as null.
template <> const RecordSpec<RxOrder>& WireRecord<RxOrder>::layout();
// id, position, medicine_id, name, units, packed, note, pack_size, pack_unit, loose_unit,
// barcode, rack, stock_units.
template <> const RecordSpec<RxOrderLine>& WireRecord<RxOrderLine>::layout();
// order, lines.
template <> const RecordSpec<RxOrderDetail>& WireRecord<RxOrderDetail>::layout();
// source and delivery (exact names) and lines are required; customer_id may be absent or null;
// the texts default to empty and refuse null. "struct RxInput", 11 elements as an array.
template <> const RecordSpec<RxInput>& WireRecord<RxInput>::layout();
// medicine, units.
template <> const RecordSpec<RepeatLine>& WireRecord<RepeatLine>::layout();
// bill_request_id, party, lines, skipped.
template <> const RecordSpec<RxBillStart>& WireRecord<RxBillStart>::layout();
// bill_no, bill_date, lines, skipped.
template <> const RecordSpec<RepeatBill>& WireRecord<RepeatBill>::layout();

// The commands' arguments after the token.
template <> const RecordSpec<RxOrderIdArgs>& WireRecord<RxOrderIdArgs>::layout();
template <> const RecordSpec<CreateRxArgs>& WireRecord<CreateRxArgs>::layout();
template <> const RecordSpec<UpdateRxArgs>& WireRecord<UpdateRxArgs>::layout();
// id, version, to, reason: all required (the reason may be empty).
template <> const RecordSpec<MoveRxArgs>& WireRecord<MoveRxArgs>::layout();
template <> const RecordSpec<PackRxLineArgs>& WireRecord<PackRxLineArgs>::layout();
template <> const RecordSpec<RepeatBillArgs>& WireRecord<RepeatBillArgs>::layout();
}  // namespace rv::app::wire
