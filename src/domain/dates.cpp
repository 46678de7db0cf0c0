/*
 * Converts between calendar dates, day counts since 1970 and clock times, and writes the texts
 * built from them. The day count is the common ground: civil_days and civil_from_days are
 * inverses, and day differences, month ends and the business date all go through them. Dates made
 * by make_date, parse_date and civil_from_days are checked against the year range, but a Date
 * filled in directly is not.
 */
#include "domain/dates.hpp"

#include <fmt/core.h>

#include <chrono>

namespace rv::domain {

namespace {

constexpr std::int64_t kIstOffsetSeconds = 19800;  // +05:30; India keeps no daylight saving
constexpr std::int64_t kSecondsPerDay = 86400;

bool is_leap(std::int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// The month must already be 1-12 because it indexes the table; make_date tests it first in the
// same condition.
std::uint32_t days_in_month(std::int64_t year, std::uint32_t month) {
  static constexpr std::uint32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap(year) ? 29 : kDays[month - 1];
}

// C++ division rounds towards zero, which would put times before 1970 on the wrong day: -1 / 1000
// is 0, but the floor is -1. The quotient is lowered when there is a remainder and the signs
// differ.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::int64_t civil_days(std::int64_t y, std::uint32_t m, std::uint32_t d) {
  // Days since 1970-01-01 in the proleptic Gregorian calendar, counted from 1 March so the
  // leap day falls at the end of the cycle year.
  y -= m <= 2 ? 1 : 0;
  // For 2024-03-01 the era is 5, yoe 24 and doy 0, so doe is 8760 + 6 = 8766. The result is 5 *
  // 146097 + 8766 - 719468 = 19783.
  const std::int64_t era = floor_div(y, 400);
  const std::int64_t yoe = y - era * 400;
  const std::int64_t mp = m > 2 ? m - 3 : m + 9;
  // With March as month 0, the fraction gives the days before each month: 0, 31, 61, 92 and so on.
  const std::int64_t doy = (153 * mp + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

const std::int64_t kMinDays = civil_days(kMinYear, 1, 1);
const std::int64_t kMaxDays = civil_days(kMaxYear, 12, 31);

// The second remainder keeps negative years in 0-99: -1 gives 99.
std::int64_t two_digits(std::int64_t year) { return ((year % 100) + 100) % 100; }

}  // namespace

std::optional<Date> make_date(std::int32_t year, std::uint32_t month, std::uint32_t day) {
  if (year < kMinYear || year > kMaxYear || month < 1 || month > 12 || day < 1 ||
      day > days_in_month(year, month))
    return std::nullopt;
  return Date{year, month, day};
}

std::int64_t days_from_civil(const Date& date) { return civil_days(date.year, date.month, date.day); }

std::optional<Date> civil_from_days(std::int64_t days) {
  // Checked before any arithmetic, so the sum below can't overflow and the year fits 32 bits.
  if (days < kMinDays || days > kMaxDays) return std::nullopt;
  const std::int64_t z = days + 719468;
  const std::int64_t era = floor_div(z, 146097);
  const std::int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing by 365. On the cycle's last day, doe 146096, this is
  // (146096 - 100 + 4 - 1) / 365 = 399; without the last term it would be 400.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const auto day = static_cast<std::uint32_t>(doy - (153 * mp + 2) / 5 + 1);
  const auto month = static_cast<std::uint32_t>(mp < 10 ? mp + 3 : mp - 9);
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return Date{static_cast<std::int32_t>(year), month, day};
}

std::string format_date(const Date& date) {
  if (date.year < 0)
    return fmt::format("-{:04}-{:02}-{:02}", -static_cast<std::int64_t>(date.year), date.month,
                       date.day);
  if (date.year > 9999) return fmt::format("+{}-{:02}-{:02}", date.year, date.month, date.day);
  return fmt::format("{:04}-{:02}-{:02}", date.year, date.month, date.day);
}

std::optional<Date> parse_date(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  std::uint32_t parts[3] = {0, 0, 0};
  const std::size_t starts[3] = {0, 5, 8};
  const std::size_t lengths[3] = {4, 2, 2};
  for (int i = 0; i < 3; ++i) {
    for (std::size_t k = 0; k < lengths[i]; ++k) {
      const char c = text[starts[i] + k];
      if (c < '0' || c > '9') return std::nullopt;
      parts[i] = parts[i] * 10 + static_cast<std::uint32_t>(c - '0');
    }
  }
  return make_date(static_cast<std::int32_t>(parts[0]), parts[1], parts[2]);
}

std::int64_t now_ms() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::floor<std::chrono::milliseconds>(since_epoch).count();
}

Date ist_date_from_ms(std::int64_t ms) {
  // Reducing to seconds before adding the offset keeps even the extreme 64-bit inputs from
  // overflowing.
  const std::int64_t seconds = floor_div(ms, 1000);
  const std::int64_t days = floor_div(seconds + kIstOffsetSeconds, kSecondsPerDay);
  return civil_from_days(days).value_or(Date{1970, 1, 1});
}

std::string today_text() { return format_date(ist_date_from_ms(now_ms())); }

std::string financial_year_label(const Date& date) {
  // January to March belong to the year that began the previous April. Widening to 64 bits comes
  // before the subtraction.
  const std::int64_t start = date.month <= 3 ? std::int64_t{date.year} - 1 : date.year;
  return fmt::format("{:02}{:02}", two_digits(start), two_digits(start + 1));
}

std::int64_t days_apart(const Date& a, const Date& b) {
  return days_from_civil(a) - days_from_civil(b);
}

std::optional<Date> last_day_of_month(std::int32_t year, std::uint32_t month) {
  if (month < 1 || month > 12) return std::nullopt;
  const std::int64_t next_year = month == 12 ? std::int64_t{year} + 1 : year;
  const std::uint32_t next_month = month == 12 ? 1 : month + 1;
  // The test is on the following month's year, so December of kMaxYear gives none. December just
  // before kMinYear passes here and is refused by civil_from_days.
  if (next_year < kMinYear || next_year > kMaxYear) return std::nullopt;
  return civil_from_days(civil_days(next_year, next_month, 1) - 1);
}

std::string format_doc_number(std::string_view prefix, std::string_view fy_label,
                              std::uint32_t sequence) {
  // Six is a minimum width: 1234567 is written in full.
  return fmt::format("{}/{}/{:06}", prefix, fy_label, sequence);
}

}  // namespace rv::domain
