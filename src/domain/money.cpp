/*
 * Prices sale and purchase lines, converts packs to units and prints amounts. A pricing function
 * first refuses bad input, then works in Int128 through round_div, and last hands its amounts to
 * line_calc_from_wide, which narrows them to 64 bits or refuses. The two directions differ in tax:
 * a sale backs it out of the total, a purchase adds it on top.
 */
#include "domain/money.hpp"

#include <fmt/core.h>

#include <limits>

namespace rv::domain {

namespace {

// Being 128 bits wide, it also widens kFullRate + gst_bp, which could wrap in the 32 bits of
// BasisPoints.
constexpr Int128 kFullRate = 10000;

std::unexpected<DomainError> refuse(const char* sentence) {
  return std::unexpected(DomainError::invalid(sentence));
}

}  // namespace

// Moves the sign into the numerator, divides toward zero, then steps one away from zero when the
// remainder is at least half the denominator. For -7 / 2 the quotient is -3 with remainder -1, and
// 2 * 1 >= 2 makes it -4.
Int128 round_div(Int128 numerator, Int128 denominator) {
  if (denominator < 0) {
    numerator = -numerator;
    denominator = -denominator;
  }
  Int128 quotient = numerator / denominator;
  const Int128 remainder = numerator % denominator;
  const Int128 magnitude = remainder < 0 ? -remainder : remainder;
  // The sign comes from the numerator because the quotient may be 0: -1 / 2 must give -1.
  if (2 * magnitude >= denominator) quotient += numerator < 0 ? -1 : 1;
  return quotient;
}

bool fits_paise(Int128 value) {
  return value >= std::numeric_limits<Paise>::min() && value <= std::numeric_limits<Paise>::max();
}

DomainResult<LineCalc> line_calc_from_wide(Int128 gross, Int128 discount, Int128 taxable,
                                           Int128 cgst, Int128 sgst, Int128 igst, Int128 total) {
  // Checked before the casts, which would silently drop the high bits.
  for (const Int128 value : {gross, discount, taxable, cgst, sgst, igst, total})
    if (!fits_paise(value)) return std::unexpected(amount_too_large_error());
  return LineCalc{static_cast<Paise>(gross), static_cast<Paise>(discount),
                  static_cast<Paise>(taxable), static_cast<Paise>(cgst),
                  static_cast<Paise>(sgst),    static_cast<Paise>(igst),
                  static_cast<Paise>(total)};
}

DomainError amount_too_large_error() { return DomainError::invalid("Amount is too large"); }

DomainError make_quantity_too_large_error() {
  return DomainError::invalid("Quantity is too large");
}

DomainResult<Paise> add_paise(Paise a, Paise b) {
  Paise sum = 0;
  // The builtin reports overflow instead of performing a signed addition whose overflow is
  // undefined.
  if (__builtin_add_overflow(a, b, &sum)) return std::unexpected(amount_too_large_error());
  return sum;
}

DomainResult<Paise> subtract_paise(Paise a, Paise b) {
  Paise difference = 0;
  if (__builtin_sub_overflow(a, b, &difference)) return std::unexpected(amount_too_large_error());
  return difference;
}

DomainResult<LineCalc> price_sale_line(Paise mrp, std::int64_t units, std::int64_t pack_size,
                                       BasisPoints discount_bp, BasisPoints gst_bp,
                                       Supply supply) {
  if (units <= 0) return refuse("Quantity must be more than 0");
  // Also keeps zero out of the division below.
  if (pack_size <= 0) return refuse("Pack size must be more than 0");
  if (mrp < 0) return refuse("Price can't be negative");
  if (discount_bp > kFullRate) return refuse("Discount can't be more than 100%");

  const Int128 gross = round_div(Int128{units} * mrp, pack_size);
  // units * mrp can come near 2^126, so gross is bounded here, before the factor 10000 could push
  // it past 128 bits.
  if (!fits_paise(gross)) return std::unexpected(amount_too_large_error());
  const Int128 discount = round_div(gross * discount_bp, kFullRate);
  const Int128 total = gross - discount;
  if (supply == Supply::NoTax || gst_bp == 0)
    return line_calc_from_wide(gross, discount, total, 0, 0, 0, total);

  // The base only feeds the taxes; taxable is what is left of the total after them, so the
  // line adds up to the paisa even where it differs from the base by one.
  const Int128 base = round_div(total * kFullRate, kFullRate + gst_bp);
  // With a total of 100 paise at 1200 basis points within the state, base is 1000000 / 11200,
  // rounded to 89.
  Int128 cgst = 0;
  Int128 igst = 0;
  if (supply == Supply::Inter) {
    igst = round_div(base * gst_bp, kFullRate);
  } else {
    // The doubled denominator takes half the rate. It is rounded once and used for both cgst and
    // sgst, which keeps them equal: 89 * 1200 / 20000 gives 5 each.
    cgst = round_div(base * gst_bp, 2 * kFullRate);
  }
  // In the same example 100 - 5 - 5 leaves 90, one more than base, and the parts add up to 100
  // again.
  const Int128 taxable = total - cgst - cgst - igst;
  return line_calc_from_wide(gross, discount, taxable, cgst, cgst, igst, total);
}

DomainResult<LineCalc> price_purchase_line(std::int64_t qty, std::int64_t free, Paise rate,
                                           BasisPoints discount_bp, BasisPoints gst_bp,
                                           bool inter_state) {
  if (qty < 0 || free < 0) return refuse("Quantity can't be negative");
  if (qty == 0 && free == 0) return refuse("Enter how many packs came");
  if (rate < 0) return refuse("Rate can't be negative");
  // A rate of 0 is accepted only when all packs are free; then gross and everything derived from
  // it is 0.
  if (qty > 0 && rate == 0) return refuse("Enter the rate, or put the packs under Free");
  if (discount_bp > kFullRate) return refuse("Discount can't be more than 100%");

  // A whole count times a rate needs no rounding, and `free` takes no part in the money.
  const Int128 gross = Int128{qty} * rate;
  if (!fits_paise(gross)) return std::unexpected(amount_too_large_error());
  const Int128 discount = round_div(gross * discount_bp, kFullRate);
  const Int128 taxable = gross - discount;
  Int128 cgst = 0;
  Int128 igst = 0;
  if (inter_state) {
    igst = round_div(taxable * gst_bp, kFullRate);
  } else {
    // Ten packs at 1005 with 250 basis points off: gross 10050, discount 251, taxable 9799. At
    // 1200 basis points each half is 588, so the total is 10975.
    cgst = round_div(taxable * gst_bp, 2 * kFullRate);
  }
  return line_calc_from_wide(gross, discount, taxable, cgst, cgst, igst,
                             taxable + cgst + cgst + igst);
}

DomainResult<std::int64_t> units_from_packs(std::int64_t packs, std::int64_t loose,
                                            std::int64_t pack_size) {
  if (pack_size <= 0) return refuse("Pack size must be at least 1");
  if (packs < 0 || loose < 0) return refuse("Quantity can't be negative");
  // With a pack size of 1 a loose unit is itself a pack, so any loose count passes: 3 packs and 5
  // loose give 8.
  if (loose >= pack_size && pack_size != 1)
    return std::unexpected(DomainError::invalid(
        fmt::format("Loose quantity must be less than a full pack ({})", pack_size)));
  // Widened before multiplying, so the product cannot overflow; fits_paise then serves as a plain
  // 64-bit range test.
  const Int128 units = Int128{packs} * pack_size + loose;
  if (!fits_paise(units)) return std::unexpected(make_quantity_too_large_error());
  return static_cast<std::int64_t>(units);
}

std::string format_money(Paise amount) {
  // Unsigned magnitude: the most negative amount has no positive counterpart in int64.
  const std::uint64_t magnitude =
      amount < 0 ? 0 - static_cast<std::uint64_t>(amount) : static_cast<std::uint64_t>(amount);
  // The sign is printed apart from the digits, because -5 has 0 whole rupees and would otherwise
  // lose it.
  return fmt::format("{}{}.{:02}", amount < 0 ? "-" : "", magnitude / 100, magnitude % 100);
}

}  // namespace rv::domain
