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
template <> const RecordSpec<RxOrder>& WireRecord<RxOrder>::layout();
template <> const RecordSpec<RxOrderLine>& WireRecord<RxOrderLine>::layout();
template <> const RecordSpec<RxOrderDetail>& WireRecord<RxOrderDetail>::layout();
// source and delivery (exact names) and lines are required; customer_id may be absent or null;
// the texts default to empty and refuse null. "struct RxInput", 11 elements as an array.
template <> const RecordSpec<RxInput>& WireRecord<RxInput>::layout();
template <> const RecordSpec<RepeatLine>& WireRecord<RepeatLine>::layout();
template <> const RecordSpec<RxBillStart>& WireRecord<RxBillStart>::layout();
template <> const RecordSpec<RepeatBill>& WireRecord<RepeatBill>::layout();

// The commands' arguments after the token.
template <> const RecordSpec<RxOrderIdArgs>& WireRecord<RxOrderIdArgs>::layout();
template <> const RecordSpec<CreateRxArgs>& WireRecord<CreateRxArgs>::layout();
template <> const RecordSpec<UpdateRxArgs>& WireRecord<UpdateRxArgs>::layout();
template <> const RecordSpec<MoveRxArgs>& WireRecord<MoveRxArgs>::layout();
template <> const RecordSpec<PackRxLineArgs>& WireRecord<PackRxLineArgs>::layout();
template <> const RecordSpec<RepeatBillArgs>& WireRecord<RepeatBillArgs>::layout();
}  // namespace rv::app::wire
