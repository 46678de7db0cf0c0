/*
 * Turns the stored totals of one period into net input credit and payable tax by subtracting head
 * by head, and words a state code together with its name.
 */
#include "app/reports/gst_sums.hpp"

#include <fmt/format.h>

#include "app/base/mapped.hpp"
#include "domain/state_codes.hpp"

namespace rv::app {
namespace {

TaxSums minus(const TaxSums& a, const TaxSums& b) {
  return {a.taxable - b.taxable, a.igst - b.igst, a.cgst - b.cgst, a.sgst - b.sgst};
}

}  // namespace

AppResult<GstSums> gst_sums(storage::Db& db, std::string_view from, std::string_view to) {
  auto period = read_or_map(storage::load_gst_period_sums(db, from, to));
  if (!period) return std::unexpected(std::move(period).error());
  GstSums sums;
  sums.outward = period->outward;
  sums.nil_rated = {period->nil_rated, 0, 0, 0};
  sums.itc = minus(period->bought, period->sent_back);
  // A head goes negative when credit exceeds tax: igst 500 against 800 gives -300, kept as it is.
  sums.payable = minus(sums.outward, sums.itc);
  sums.payable.taxable = 0;
  return sums;
}

std::string place_of_supply_text(std::string_view code, std::string_view fallback) {
  const std::string chosen(code.empty() ? fallback : code);
  return fmt::format("{}-{}", chosen, domain::gst_state_name(chosen).value_or(""));
}

}  // namespace rv::app
