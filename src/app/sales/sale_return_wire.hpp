#pragma once
// The wire layout of a saved sale return: it answers post_return, is the "ret" of a return
// print and each element of a bill's "returns".
#include <string>

#include "app/wire/reader.hpp"
#include "storage/sales/sale_return.hpp"

namespace rv::app::wire {
template <>
const RecordSpec<storage::SaleReturn>& WireRecord<storage::SaleReturn>::layout();
template <>
const RecordSpec<storage::ReturnTotals>& WireRecord<storage::ReturnTotals>::layout();
template <>
const RecordSpec<storage::SaleReturnLine>& WireRecord<storage::SaleReturnLine>::layout();
}  // namespace rv::app::wire
