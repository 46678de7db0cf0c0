#pragma once
// The wire layouts of a posted bill's records: the bill object (the "sale" of a bill detail)
// and its lines (also the "line" of each quote line); its payments go by the SalePayment
// layout of app/wire/line_inputs.hpp. Keys in declaration order, absent values null.
#include <string>

#include "app/wire/reader.hpp"
#include "storage/sales/sale.hpp"

namespace rv::app::wire {
template <>
const RecordSpec<storage::Sale>& WireRecord<storage::Sale>::layout();
template <>
const RecordSpec<storage::SaleLine>& WireRecord<storage::SaleLine>::layout();
}  // namespace rv::app::wire
