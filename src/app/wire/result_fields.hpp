#pragma once
// The layouts of the money blocks that several results share: a document's totals and a
// line's figures.
#include "app/wire/reader.hpp"
#include "app/wire/writer.hpp"
#include "domain/totals.hpp"

namespace rv::app::wire {
template <>
const RecordSpec<domain::DocTotals>& WireRecord<domain::DocTotals>::layout();
template <>
const RecordSpec<domain::LineCalc>& WireRecord<domain::LineCalc>::layout();
}  // namespace rv::app::wire
