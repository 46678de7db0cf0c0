#pragma once
// Field rules shared by several screens: each cleans a value (answering the form to store) or
// refuses it with an Invalid DomainError carrying the sentence the user sees.
#include <optional>
#include <string>
#include <string_view>

#include "domain/domain_error.hpp"
#include "domain/money.hpp"

namespace rv::domain {

// Trimmed and lower-cased; 3-32 bytes of ASCII letters, digits, "." or "_".
// Refusal: "username: 3-32 letters, digits, . or _".
DomainResult<std::string> check_username(std::string_view text);

// At least 8 code points, untrimmed. Refusal: "password must be at least 8 characters".
DomainResult<void> check_password_length(std::string_view password);

// Keeps the ASCII digits: none -> ""; 6-10 as they are; 11 starting 0 or 12 starting 91 ->
// the last 10. Refusal: "Phone number doesn't look right — use the 10-digit number".
DomainResult<std::string> normalize_phone(std::string_view text);

// 0, 500, 1200, 1800, 2800 or 4000. Refusal: "GST {}% is not a valid rate" (1250 -> 12.5).
DomainResult<BasisPoints> check_gst_rate(BasisPoints rate);

// Trimmed; empty, or exactly 4, 6 or 8 ASCII digits. Refusal: "HSN code must be 4, 6 or 8 digits".
DomainResult<std::string> check_hsn(std::string_view text);

// In order: mrp <= 0 "MRP is required"; selling price <= 0 or above the MRP "Selling price
// must be above zero and not more than MRP"; a negative cost "Cost can't be negative".
DomainResult<void> check_batch_prices(Paise mrp, Paise selling_price, std::optional<Paise> cost);

// The dearest pack a price may name, ₹1,00,00,000: anything above is a typing slip, and sums
// over such prices would leave 64 bits.
inline constexpr Paise kMaxPackPrice = 1'000'000'000;
// After check_batch_prices (the selling price is then at most the MRP): an MRP above the limit
// "MRP can't be more than ₹1,00,00,000", a cost above it "Cost can't be more than ₹1,00,00,000".
DomainResult<void> check_pack_price_limits(Paise mrp, std::optional<Paise> cost);

// The most loose units one hand entry (opening stock, an adjustment) may move, for the same
// reason. Beyond it either way: "Quantity can't be more than 10,000,000 units".
inline constexpr std::int64_t kMaxHandUnits = 10'000'000;
DomainResult<void> check_hand_quantity(std::int64_t units);

// The matching key of a medicine or maker name: lower-cased, only a-z and 0-9 kept, each run
// of other characters between kept ones one space, at most 200 characters. Never refuses.
std::string make_name_key(std::string_view text);

// Invalid "Expiry “{}” — use MM/YY, e.g. 08/27" with the trimmed text.
DomainError bad_expiry_error(std::string_view typed);

}  // namespace rv::domain
