#pragma once
// The wire layouts of the bill list and of the bill view commands' arguments.
#include "app/sales/sale_detail.hpp"
#include "app/sales/sale_list.hpp"
#include "app/wire/reader.hpp"

namespace rv::app::wire {
template <>
const RecordSpec<SaleQuery>& WireRecord<SaleQuery>::layout();
template <>
const RecordSpec<SaleListRow>& WireRecord<SaleListRow>::layout();
template <>
const RecordSpec<SaleListPage>& WireRecord<SaleListPage>::layout();
template <>
const RecordSpec<ListSalesArgs>& WireRecord<ListSalesArgs>::layout();
template <>
const RecordSpec<SaleDetail>& WireRecord<SaleDetail>::layout();
template <>
const RecordSpec<SaleIdArgs>& WireRecord<SaleIdArgs>::layout();
}  // namespace rv::app::wire
