#pragma once
// The wire forms of the reorder list: its rows and the command's argument.
#include "app/purchases/reorder_list.hpp"
#include "app/wire/reader.hpp"

namespace rv::app::wire {
template <>
const RecordSpec<ReorderLine>& WireRecord<ReorderLine>::layout();
// supplier_id: null or left out for every supplier.
template <>
const RecordSpec<ReorderListArgs>& WireRecord<ReorderListArgs>::layout();
}  // namespace rv::app::wire
