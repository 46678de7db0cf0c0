#pragma once
// The wire layouts of a return's quote (lines, totals, to_khata, refunded, credit_note, title)
// and of its print (ret, title, party, shop, amount_words, printed_by).
#include "app/sales/return_posting.hpp"
#include "app/sales/return_quote.hpp"
#include "app/sales/sale_return_wire.hpp"
#include "app/wire/reader.hpp"

namespace rv::app::wire {
template <>
const RecordSpec<ReturnQuote>& WireRecord<ReturnQuote>::layout();
template <>
const RecordSpec<ReturnPrint>& WireRecord<ReturnPrint>::layout();
}  // namespace rv::app::wire
