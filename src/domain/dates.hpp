#pragma once
// Time is UTC milliseconds since 1970; the shop works in Indian Standard Time (a fixed
// +05:30) and in financial years from 1 April to 31 March.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rv::domain {

// A proleptic Gregorian calendar date, no time zone. Years run from kMinYear to kMaxYear.
struct Date {
  std::int32_t year = 1970;
  std::uint32_t month = 1;  // 1-12
  std::uint32_t day = 1;    // 1-31
  auto operator<=>(const Date&) const = default;
};

inline constexpr std::int32_t kMinYear = -262144;
inline constexpr std::int32_t kMaxYear = 262143;

// The date when it exists in the calendar and its year is in range.
std::optional<Date> make_date(std::int32_t year, std::uint32_t month, std::uint32_t day);
// Days since 1970-01-01 (negative before it) and back; back gives none out of range.
std::int64_t days_from_civil(const Date& date);
std::optional<Date> civil_from_days(std::int64_t days);

// "%Y-%m-%d" (the business date's text); parse_date takes exactly that form (four-digit year).
std::string format_date(const Date& date);
std::optional<Date> parse_date(std::string_view text);

// The system clock in whole milliseconds since 1970 UTC.
std::int64_t now_ms();

// The business date of a time: its date at +05:30, which changes at 18:30 UTC. A time whose
// date is out of the calendar's range gives 1970-01-01.
Date ist_date_from_ms(std::int64_t ms);

// Today's business date as format_date writes it.
std::string today_text();

// Two-digit start and end years of the April-March year holding the date: 2025-03-31 ->
// "2425", 2025-04-01 -> "2526".
std::string financial_year_label(const Date& date);

// a - b in days.
std::int64_t days_apart(const Date& a, const Date& b);

// The month's last day; none for a month outside 1-12 or a year out of range.
std::optional<Date> last_day_of_month(std::int32_t year, std::uint32_t month);

// "{prefix}/{fy}/{seq}" with the sequence zero-padded to six digits: "PH/2425/000007".
std::string format_doc_number(std::string_view prefix, std::string_view fy_label,
                              std::uint32_t sequence);

}  // namespace rv::domain
