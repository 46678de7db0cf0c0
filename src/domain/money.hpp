#pragma once
// Money of one line, exact to the paisa. Paise are a signed 64-bit count; rates are basis
// points (10000 = 100 %). Products and quotients are worked in 128 bits and every division
// rounds half away from zero. Any result that would leave the 64-bit range is refused with a
// sentence, never wrapped.
#include <cstdint>
#include <optional>
#include <string>

#include "domain/domain_error.hpp"
#include "domain/enums.hpp"

namespace rv::domain {

using Paise = std::int64_t;
using BasisPoints = std::uint32_t;

// 128-bit working width for products and quotients; __extension__ keeps -Wpedantic quiet,
// so use this name rather than the bare keyword.
__extension__ typedef __int128 Int128;

// The most a person may type as one amount (₹10,00,00,000). Sums of many such amounts stay far
// inside 64 bits, so the database's sums of a ledger cannot overflow.
inline constexpr Paise kMaxEnteredAmount = 10'000'000'000;

// The money of one line. Always: total = taxable + cgst + sgst + igst, cgst = sgst, and at
// most one of cgst and igst is non-zero. For a sale line also total = gross - discount.
struct LineCalc {
  Paise gross = 0;
  Paise discount = 0;
  Paise taxable = 0;
  Paise cgst = 0;
  Paise sgst = 0;
  Paise igst = 0;
  Paise total = 0;
  bool operator==(const LineCalc&) const = default;
};

// round(numerator / denominator), halves away from zero; denominator != 0. The caller checks
// that the quotient fits where it goes (fits_paise).
Int128 round_div(Int128 numerator, Int128 denominator);
bool fits_paise(Int128 value);

// A LineCalc from amounts worked at 128 bits, or "Amount is too large" when any leaves 64 bits.
DomainResult<LineCalc> line_calc_from_wide(Int128 gross, Int128 discount, Int128 taxable,
                                           Int128 cgst, Int128 sgst, Int128 igst, Int128 total);

// Invalid "Amount is too large" / "Quantity is too large".
DomainError amount_too_large_error();
DomainError make_quantity_too_large_error();

// Checked 64-bit sum and product: the error above when the result leaves the range.
DomainResult<Paise> add_paise(Paise a, Paise b);
DomainResult<Paise> subtract_paise(Paise a, Paise b);

// A sale line: the pack's MRP already holds GST, so the tax is backed out of the line total.
// Refusals, first failure wins: units <= 0 "Quantity must be more than 0"; pack_size <= 0
// "Pack size must be more than 0"; mrp < 0 "Price can't be negative"; discount_bp > 10000
// "Discount can't be more than 100%"; a gross beyond 64 bits "Amount is too large".
// gst_bp is not checked here (check_gst_rate is applied where rates are entered).
DomainResult<LineCalc> price_sale_line(Paise mrp, std::int64_t units, std::int64_t pack_size,
                                       BasisPoints discount_bp, BasisPoints gst_bp, Supply supply);

// A purchase line: the supplier's rate is before tax, which is added on top; free packs carry
// no money. Refusals in order: qty or free < 0 "Quantity can't be negative"; both 0 "Enter how
// many packs came"; rate < 0 "Rate can't be negative"; qty > 0 with rate 0 "Enter the rate,
// or put the packs under Free"; discount_bp > 10000 "Discount can't be more than 100%";
// qty × rate, the tax or the total beyond 64 bits "Amount is too large".
DomainResult<LineCalc> price_purchase_line(std::int64_t qty, std::int64_t free, Paise rate,
                                           BasisPoints discount_bp, BasisPoints gst_bp,
                                           bool inter_state);

// packs × pack_size + loose. Refusals in order: pack_size <= 0 "Pack size must be at least 1";
// a negative count "Quantity can't be negative"; loose >= pack_size when pack_size is not 1
// "Loose quantity must be less than a full pack ({pack_size})"; overflow "Quantity is too large".
DomainResult<std::int64_t> units_from_packs(std::int64_t packs, std::int64_t loose,
                                            std::int64_t pack_size);

// "-" for a negative amount, rupees in plain digits, ".", two paise digits: 123456 ->
// "1234.56", -5 -> "-0.05". No currency sign, no grouping. Exact for every int64 value.
std::string format_money(Paise amount);

}  // namespace rv::domain
