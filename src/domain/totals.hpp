#pragma once
// The money of a whole document from its priced lines, the acceptance of a supplier's printed
// total, and the share of a bill line that a partial return carries.
#include <cstdint>
#include <optional>
#include <vector>

#include "domain/money.hpp"

namespace rv::domain {

struct DocTotals {
  Paise gross = 0;
  Paise discount = 0;
  Paise taxable = 0;
  Paise cgst = 0;
  Paise sgst = 0;
  Paise igst = 0;
  Paise exact = 0;        // sum of the lines' totals
  Paise round_off = 0;    // grand_total - exact
  Paise grand_total = 0;
  bool operator==(const DocTotals&) const = default;
};

// Field sums of the lines; with `round_to_rupee` the grand total is the nearest whole rupee
// (50 paise and more in magnitude go away from zero), otherwise the exact sum. A sum beyond
// 64 bits is refused with "Amount is too large".
DomainResult<DocTotals> sum_bill_totals(const std::vector<LineCalc>& lines, bool round_to_rupee);

struct SettledTotal {
  Paise grand_total = 0;
  Paise round_off = 0;
  bool operator==(const SettledTotal&) const = default;
};

// Settles a purchase's total against the total printed on the supplier's bill. A given
// invoice total must not be negative ("Bill total can't be negative") and may differ from
// `exact` by at most 1000 paise ("The bill total is ₹{diff} away from the items added up
// (₹{exact}) — check rates and quantities"); it is then taken as it is. Without one the
// total is rounded to the rupee as sum_bill_totals does.
DomainResult<SettledTotal> reconcile_bill_total(Paise exact, std::optional<Paise> invoice_total);

// The money of `returning_now` units of a bill line of `line_units` units of which
// `already_returned` came back before. Cumulative shares are rounded, never the part itself,
// so all returns of a line add up exactly to the line. line_units 0 gives zeros. The caller
// checks that the units stay within the line; amounts beyond 64 bits are refused ("Amount is
// too large"), and so is already_returned + returning_now beyond 64 bits ("Quantity is too large").
DomainResult<LineCalc> prorate_return_line(const LineCalc& line, std::int64_t line_units,
                                           std::int64_t already_returned,
                                           std::int64_t returning_now);

}  // namespace rv::domain
