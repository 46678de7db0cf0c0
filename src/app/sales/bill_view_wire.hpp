#pragma once
// The wire layouts of the bill list and of the bill view commands' arguments.
#include "app/sales/sale_detail.hpp"
#include "app/sales/sale_list.hpp"
#include "app/wire/reader.hpp"

namespace rv::app::wire {
// from, to, q, customer_id, status, limit, offset: every key may be left out.
template <>
const RecordSpec<SaleQuery>& WireRecord<SaleQuery>::layout();
// id, bill_no, bill_date, created_at, by_name, status, customer_name, customer_phone, items,
// grand_total, credit, returned.
template <>
const RecordSpec<SaleListRow>& WireRecord<SaleListRow>::layout();
// rows, total, amount.
template <>
const RecordSpec<SaleListPage>& WireRecord<SaleListPage>::layout();
template <>
const RecordSpec<ListSalesArgs>& WireRecord<ListSalesArgs>::layout();
// sale, lines, payments, title, customer_balance, returns, request_id, rx, cancel_blocked,
// whole_pack_lines.
template <>
const RecordSpec<SaleDetail>& WireRecord<SaleDetail>::layout();
template <>
const RecordSpec<SaleIdArgs>& WireRecord<SaleIdArgs>::layout();
}  // namespace rv::app::wire
