#pragma once
// The wire layouts of a posted bill's records: the bill object (the "sale" of a bill detail)
// and its lines (also the "line" of each quote line); its payments go by the SalePayment
// layout of app/wire/line_inputs.hpp. Keys in declaration order, absent values null.
#include <string>

#include "app/wire/reader.hpp"
#include "storage/sales/sale.hpp"

namespace rv::app::wire {
// id, bill_no, bill_date, created_at, by_name, status, party, supply, totals, paid, credit,
// pharmacist_name, pharmacist_reg, schedule_reason, cancel_reason, cancelled_at, version.
template <>
const RecordSpec<storage::Sale>& WireRecord<storage::Sale>::layout();
// medicine_id, batch_id, name, manufacturer, hsn, schedule, pack_size, pack_unit, loose_unit,
// batch_no, expiry, units, mrp, rate, cost, discount_bp, gst_bp, calc, returned_units.
template <>
const RecordSpec<storage::SaleLine>& WireRecord<storage::SaleLine>::layout();
}  // namespace rv::app::wire
