/*
 * Declares the specialisations that tie the quote types to their field tables, so code including
 * this header picks them over the primary templates.
 */
#pragma once
// The wire layout of a bill's quote.
#include <array>
#include <string_view>

#include "app/sales/bill_quote.hpp"
#include "app/sales/sale_wire.hpp"
#include "app/wire/reader.hpp"
#include "app/wire/wire_enums.hpp"

namespace rv::app::wire {
template <>
struct WireEnum<ProblemLevel> {
  static constexpr auto names = std::to_array<std::string_view>({"block", "warn"});
};
// Declared before any use, as C++ requires of explicit specialisations.
template <>
const RecordSpec<BillQuote>& WireRecord<BillQuote>::layout();
template <>
const RecordSpec<QuoteLine>& WireRecord<QuoteLine>::layout();
template <>
const RecordSpec<QuoteProblem>& WireRecord<QuoteProblem>::layout();
}  // namespace rv::app::wire
