/*
 * Reads a batch expiry into a "%Y-%m-%d" text. A full date is returned as typed; other texts are
 * brought to one separator, cut at the first one, and read as month and year by month_of and
 * year_of. Those helpers only parse, and parse_batch_expiry applies the ranges before it asks for
 * the month's last day.
 */
#include "domain/expiry.hpp"

#include <array>
#include <cstdint>
#include <optional>

#include "domain/checks.hpp"
#include "domain/dates.hpp"
#include "domain/unicode.hpp"

namespace rv::domain {
namespace {

constexpr std::array<std::string_view, 12> kMonths{"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                   "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// Plain ASCII digits only, small enough for the range checks that follow.
std::optional<std::uint32_t> whole_number(std::string_view text) {
  // Nine digits give at most 999999999, so the 32-bit sum below cannot wrap.
  if (text.empty() || text.size() > 9) return std::nullopt;
  std::uint32_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return n;
}

// A number is returned without a range check, so 13 passes here and is refused by the caller. A
// word is judged by its first three characters alone: "sEPTember" becomes "SEP" and gives 9.
std::optional<std::uint32_t> month_of(std::string_view text) {
  if (auto n = whole_number(text)) return *n;
  if (count_code_points(text) < 3) return std::nullopt;
  std::string head;
  // Steps by code point, so a multi-byte character is never cut in half.
  for (std::size_t pos = 0, taken = 0; taken < 3; ++taken) {
    const CodePoint cp = decode_utf8_at(text, pos);
    if (cp.value >= 'a' && cp.value <= 'z') {
      head += static_cast<char>(cp.value - 'a' + 'A');
    } else {
      head.append(text.substr(pos, cp.size));
    }
    pos += cp.size;
  }
  for (std::size_t i = 0; i < kMonths.size(); ++i) {
    if (kMonths[i] == head) return static_cast<std::uint32_t>(i + 1);
  }
  return std::nullopt;
}

std::optional<std::uint32_t> year_of(std::string_view text) {
  const std::size_t chars = count_code_points(text);
  if (chars != 2 && chars != 4) return std::nullopt;
  auto n = whole_number(text);
  if (!n) return std::nullopt;
  // "27" gives 2027, while "0027" stays 27 and falls to the caller's range check.
  return chars == 2 ? 2000 + *n : *n;
}

}  // namespace

DomainResult<std::string> parse_batch_expiry(std::string_view text) {
  const std::string_view typed = trim_unicode(text);
  // Must come before the separators are replaced: "2027-08-15" would otherwise be cut after 2027
  // and refused as a month.
  if (parse_date(typed)) return std::string(typed);

  std::string slashed(typed);
  for (char& c : slashed) {
    if (c == ' ' || c == '-' || c == '.') c = '/';
  }
  const std::size_t cut = slashed.find('/');
  if (cut == std::string::npos) return std::unexpected(bad_expiry_error(typed));
  const auto month = month_of(std::string_view(slashed).substr(0, cut));
  // All after the first separator must be the year, so "08/02/27" leaves "02/27", five characters,
  // and is refused.
  const auto year = year_of(std::string_view(slashed).substr(cut + 1));
  if (!month || !year || *month < 1 || *month > 12 || *year < 2000 || *year > 2099) {
    return std::unexpected(bad_expiry_error(typed));
  }
  const auto last = last_day_of_month(static_cast<std::int32_t>(*year), *month);
  if (!last) return std::unexpected(bad_expiry_error(typed));
  return format_date(*last);
}

}  // namespace rv::domain
