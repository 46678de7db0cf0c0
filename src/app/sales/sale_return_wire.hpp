#pragma once
// The wire layout of a saved sale return: id, return_no, return_date, created_at, by_name,
// sale_id, bill_no, bill_date, credit_note, reason, totals, to_khata, refunded, refund_mode
// (or null), lines. Answers post_return, is the "ret" of a return print and each element of a
// bill's "returns".
#include <string>

#include "app/wire/reader.hpp"
#include "storage/sales/sale_return.hpp"

namespace rv::app::wire {
template <>
const RecordSpec<storage::SaleReturn>& WireRecord<storage::SaleReturn>::layout();
// gross, discount, taxable, cgst, sgst, igst, round_off, total.
template <>
const RecordSpec<storage::ReturnTotals>& WireRecord<storage::ReturnTotals>::layout();
// line, medicine_id, batch_id, name, batch_no, units, restock, calc.
template <>
const RecordSpec<storage::SaleReturnLine>& WireRecord<storage::SaleReturnLine>::layout();
}  // namespace rv::app::wire
