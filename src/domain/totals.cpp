#include "domain/totals.hpp"

#include <fmt/core.h>

namespace rv::domain {

namespace {

// The nearest whole rupee, half a rupee away from zero.
Int128 round_to_rupee(Int128 exact) { return round_div(exact, 100) * 100; }

}  // namespace

DomainResult<DocTotals> sum_bill_totals(const std::vector<LineCalc>& lines, bool round_to_rupee_flag) {
  // 128-bit sums cannot overflow for any realistic count of 64-bit lines; each is checked once.
  Int128 gross = 0, discount = 0, taxable = 0, cgst = 0, sgst = 0, igst = 0, exact = 0;
  for (const LineCalc& line : lines) {
    gross += line.gross;
    discount += line.discount;
    taxable += line.taxable;
    cgst += line.cgst;
    sgst += line.sgst;
    igst += line.igst;
    exact += line.total;
  }
  const Int128 grand_total = round_to_rupee_flag ? round_to_rupee(exact) : exact;
  const Int128 round_off = grand_total - exact;
  for (const Int128 value : {gross, discount, taxable, cgst, sgst, igst, exact, grand_total})
    if (!fits_paise(value)) return std::unexpected(amount_too_large_error());
  return DocTotals{static_cast<Paise>(gross),     static_cast<Paise>(discount),
                   static_cast<Paise>(taxable),   static_cast<Paise>(cgst),
                   static_cast<Paise>(sgst),      static_cast<Paise>(igst),
                   static_cast<Paise>(exact),     static_cast<Paise>(round_off),
                   static_cast<Paise>(grand_total)};
}

DomainResult<SettledTotal> reconcile_bill_total(Paise exact, std::optional<Paise> invoice_total) {
  if (invoice_total) {
    if (*invoice_total < 0)
      return std::unexpected(DomainError::invalid("Bill total can't be negative"));
    const Int128 difference = Int128{*invoice_total} - exact;
    const Int128 magnitude = difference < 0 ? -difference : difference;
    if (magnitude > 1000) {
      // The magnitude can exceed int64 only when the totals are absurd; then it is too large.
      if (!fits_paise(magnitude)) return std::unexpected(amount_too_large_error());
      return std::unexpected(DomainError::invalid(fmt::format(
          "The bill total is ₹{} away from the items added up (₹{}) — check rates and quantities",
          format_money(static_cast<Paise>(magnitude)), format_money(exact))));
    }
    return SettledTotal{*invoice_total, static_cast<Paise>(difference)};
  }
  const Int128 grand_total = round_to_rupee(exact);
  if (!fits_paise(grand_total)) return std::unexpected(amount_too_large_error());
  return SettledTotal{static_cast<Paise>(grand_total), static_cast<Paise>(grand_total - exact)};
}

DomainResult<LineCalc> prorate_return_line(const LineCalc& line, std::int64_t line_units,
                                           std::int64_t already_returned,
                                           std::int64_t returning_now) {
  if (line_units == 0) return LineCalc{};
  // Units past 64 bits are absurd, and would also take the 128-bit products below past their range.
  std::int64_t units_after = 0;
  if (__builtin_add_overflow(already_returned, returning_now, &units_after))
    return std::unexpected(make_quantity_too_large_error());
  const Int128 before = already_returned;
  const Int128 after = units_after;
  // Cumulative shares: every return rounds the running total, so the parts telescope to the line.
  const auto part = [&](Paise amount) {
    return round_div(Int128{amount} * after, line_units) -
           round_div(Int128{amount} * before, line_units);
  };
  const Int128 gross = part(line.gross);
  const Int128 total = part(line.total);
  const Int128 cgst = part(line.cgst);
  const Int128 sgst = part(line.sgst);
  const Int128 igst = part(line.igst);
  const Int128 discount = gross - total;
  const Int128 taxable = total - cgst - sgst - igst;
  return line_calc_from_wide(gross, discount, taxable, cgst, sgst, igst, total);
}

}  // namespace rv::domain
