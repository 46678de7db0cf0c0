/*
 * Validates and normalises values typed into forms, such as usernames, phone numbers, tax rates
 * and prices. Each check either hands back the value to keep, or success alone, or returns an
 * Invalid error with the sentence to show. The functions share no changing state, but the pack
 * price limits rely on check_batch_prices having run first, since they don't look at the selling
 * price or at lower bounds.
 */
#include "domain/checks.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <array>

#include "domain/unicode.hpp"

namespace rv::domain {

namespace {

// Plain comparisons work for any char value, while std::isdigit is undefined for the negative ones
// that UTF-8 bytes can be.
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_lower_or_digit(char c) { return is_ascii_digit(c) || (c >= 'a' && c <= 'z'); }

constexpr std::array<BasisPoints, 6> kGstRates{0, 500, 1200, 1800, 2800, 4000};
constexpr std::size_t kNameKeyMax = 200;

// A rate in basis points as a percentage in its shortest decimal form: 1250 -> "12.5".
std::string percent_text(BasisPoints rate) {
  const BasisPoints whole = rate / 100;
  const BasisPoints hundredths = rate % 100;
  if (hundredths == 0) return fmt::format("{}", whole);
  // A zero last digit is dropped: 1250 leaves 50 and prints 5. Otherwise the padding below
  // matters, as 1205 leaves 5 and must print 12.05, not 12.5.
  if (hundredths % 10 == 0) return fmt::format("{}.{}", whole, hundredths / 10);
  return fmt::format("{}.{:02}", whole, hundredths);
}

}  // namespace

DomainResult<std::string> check_username(std::string_view text) {
  // Cleaning comes before the length test, so surrounding blanks don't count towards the 3 to 32.
  // Bytes equal characters for any accepted name, because the character test admits ASCII alone.
  std::string name = lower_for_ascii_rules(trim_unicode(text));
  const bool allowed = name.size() >= 3 && name.size() <= 32 &&
                       std::ranges::all_of(name, [](char c) {
                         return is_ascii_lower_or_digit(c) || c == '.' || c == '_';
                       });
  if (!allowed)
    return std::unexpected(DomainError::invalid("username: 3-32 letters, digits, . or _"));
  return name;
}

DomainResult<void> check_password_length(std::string_view password) {
  if (count_code_points(password) < 8)
    return std::unexpected(DomainError::invalid("password must be at least 8 characters"));
  return {};
}

DomainResult<std::string> normalize_phone(std::string_view text) {
  std::string digits;
  for (const char c : text)
    if (is_ascii_digit(c)) digits += c;
  const std::size_t count = digits.size();
  // No digits at all counts as a phone left blank and is accepted as "", while 1 to 5 digits fall
  // through to the refusal.
  if (count == 0 || (count >= 6 && count <= 10)) return digits;
  // Drops a leading 0 or 91: 919876543210 has 12 digits, so substr(2) leaves 9876543210.
  if ((count == 11 && digits[0] == '0') || (count == 12 && digits.starts_with("91")))
    return digits.substr(count - 10);
  return std::unexpected(
      DomainError::invalid("Phone number doesn't look right — use the 10-digit number"));
}

DomainResult<BasisPoints> check_gst_rate(BasisPoints rate) {
  if (std::ranges::find(kGstRates, rate) != kGstRates.end()) return rate;
  return std::unexpected(
      DomainError::invalid(fmt::format("GST {}% is not a valid rate", percent_text(rate))));
}

DomainResult<std::string> check_hsn(std::string_view text) {
  const std::string_view code = trim_unicode(text);
  const bool allowed = code.empty() || ((code.size() == 4 || code.size() == 6 || code.size() == 8) &&
                                        std::ranges::all_of(code, is_ascii_digit));
  if (!allowed) return std::unexpected(DomainError::invalid("HSN code must be 4, 6 or 8 digits"));
  return std::string(code);
}

DomainResult<void> check_batch_prices(Paise mrp, Paise selling_price, std::optional<Paise> cost) {
  if (mrp <= 0) return std::unexpected(DomainError::invalid("MRP is required"));
  if (selling_price <= 0 || selling_price > mrp)
    return std::unexpected(
        DomainError::invalid("Selling price must be above zero and not more than MRP"));
  // A missing cost is skipped and zero is allowed; a cost above the MRP passes too.
  if (cost && *cost < 0) return std::unexpected(DomainError::invalid("Cost can't be negative"));
  return {};
}

std::string make_name_key(std::string_view text) {
  const std::string lower = lower_for_ascii_rules(text);
  std::string key;
  bool gap = false;
  for (const char c : lower) {
    if (!is_ascii_lower_or_digit(c)) {
      // A gap is only remembered here and written when the next kept character arrives, so the key
      // never starts with a space and trailing punctuation adds none.
      gap = !key.empty();
      continue;
    }
    // One pass can add two characters, so a key of 199 can reach 201 before the loop stops; the
    // resize below trims that.
    if (gap) key += ' ';
    gap = false;
    key += c;
    if (key.size() >= kNameKeyMax) break;
  }
  // Every kept character is ASCII, so bytes are characters; a space that would be the 201st
  // character is never written, one that is the 200th stays.
  if (key.size() > kNameKeyMax) key.resize(kNameKeyMax);
  return key;
}

DomainResult<void> check_pack_price_limits(Paise mrp, std::optional<Paise> cost) {
  if (mrp > kMaxPackPrice) return std::unexpected(DomainError::invalid("MRP can't be more than ₹1,00,00,000"));
  if (cost && *cost > kMaxPackPrice) {
    return std::unexpected(DomainError::invalid("Cost can't be more than ₹1,00,00,000"));
  }
  return {};
}

DomainResult<void> check_hand_quantity(std::int64_t units) {
  // Compares with both bounds instead of taking an absolute value, which would overflow for the
  // smallest 64-bit integer.
  if (units > kMaxHandUnits || units < -kMaxHandUnits) {
    return std::unexpected(DomainError::invalid("Quantity can't be more than 10,000,000 units"));
  }
  return {};
}

DomainError bad_expiry_error(std::string_view typed) {
  return DomainError::invalid(
      fmt::format("Expiry “{}” — use MM/YY, e.g. 08/27", trim_unicode(typed)));
}

}  // namespace rv::domain
