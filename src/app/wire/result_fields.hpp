#pragma once
// The layouts of the money blocks that several results share: a document's totals and a
// line's figures, each written in the order below.
#include "app/wire/reader.hpp"
#include "app/wire/writer.hpp"
#include "domain/totals.hpp"

namespace rv::app::wire {
// gross, discount, taxable, cgst, sgst, igst, exact, round_off, grand_total.
template <>
const RecordSpec<domain::DocTotals>& WireRecord<domain::DocTotals>::layout();
// gross, discount, taxable, cgst, sgst, igst, total.
template <>
const RecordSpec<domain::LineCalc>& WireRecord<domain::LineCalc>::layout();
}  // namespace rv::app::wire
