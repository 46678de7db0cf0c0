/*
 * Tests for the calendar and the texts made from it, chosen around the points where a day, month
 * or year turns over. Times are given as fixed milliseconds, so apart from the clock test the
 * results don't depend on when they run. Several expectations also fix what happens at the edges
 * of the year range and of the integer types.
 */
#include "domain/dates.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace rv::domain {

// Lets GoogleTest print a readable date on failure. It sits outside the unnamed namespace because
// argument-dependent lookup searches the namespace of Date and would not find it inside.
void PrintTo(const Date& date, std::ostream* os) { *os << format_date(date); }

namespace {

// Pairs one millisecond apart pin the switch at 18:30 UTC. 1743445800000 ms plus the 19800-second
// offset is exactly 20179 days, which is 2025-04-01. The negative times check rounding down, and
// the two 64-bit extremes fall outside the calendar and give the fallback date.
TEST(IstDate, ChangesAt1830Utc) {
  struct Case {
    const char* name;
    std::int64_t ms;
    Date want;
  } const cases[] = {
      {"18:29:59.999 UTC on 31 March", 1743445799999, {2025, 3, 31}},
      {"18:30:00.000 UTC on 31 March", 1743445800000, {2025, 4, 1}},
      {"leap day evening", 1709231400000 - 1, {2024, 2, 29}},
      {"leap day evening is 1 March IST", 1709231400000, {2024, 3, 1}},
      {"epoch", 0, {1970, 1, 1}},
      {"one millisecond before epoch-IST midnight", -19800001, {1969, 12, 31}},
      {"epoch-IST midnight", -19800000, {1970, 1, 1}},
      {"-1 ms is still 1 January in IST", -1, {1970, 1, 1}},
      {"year 9999", 253402214400000 - 19800000, {9999, 12, 31}},
      {"far future", std::numeric_limits<std::int64_t>::max(), {1970, 1, 1}},
      {"far past", std::numeric_limits<std::int64_t>::min(), {1970, 1, 1}},
  };
  for (const auto& c : cases) EXPECT_EQ(ist_date_from_ms(c.ms), c.want) << c.name;
}

TEST(FinancialYear, StartsOnFirstApril) {
  struct Case {
    Date date;
    const char* want;
  } const cases[] = {
      {{2025, 3, 31}, "2425"}, {{2025, 4, 1}, "2526"}, {{2000, 3, 15}, "9900"},
      {{2009, 6, 1}, "0910"},  {{1999, 4, 1}, "9900"}, {{2100, 1, 1}, "9900"},
      {{2024, 12, 31}, "2425"}, {{2025, 1, 1}, "2425"},
  };
  for (const auto& c : cases) EXPECT_EQ(financial_year_label(c.date), c.want) << format_date(c.date);
  // The label of a stored time is that of its IST date.
  EXPECT_EQ(financial_year_label(ist_date_from_ms(1743445799999)), "2425");
  EXPECT_EQ(financial_year_label(ist_date_from_ms(1743445800000)), "2526");
}

TEST(DaysApart, SignedDifference) {
  // Two days apart because 2024 has a 29 February; the same span in 2023 is one day.
  EXPECT_EQ(days_apart({2024, 3, 1}, {2024, 2, 28}), 2);
  EXPECT_EQ(days_apart({2024, 2, 28}, {2024, 3, 1}), -2);
  EXPECT_EQ(days_apart({2023, 3, 1}, {2023, 2, 28}), 1);
  EXPECT_EQ(days_apart({2000, 1, 1}, {1970, 1, 1}), 10957);
  EXPECT_EQ(days_apart({1, 1, 1}, {1970, 1, 1}), -719162);
  EXPECT_EQ(days_apart({9999, 12, 31}, {1970, 1, 1}), 2932896);
  EXPECT_EQ(days_apart({2024, 5, 5}, {2024, 5, 5}), 0);
}

TEST(LastDayOfMonth, LeapYearsAndBadMonths) {
  EXPECT_EQ(last_day_of_month(2024, 2), (Date{2024, 2, 29}));
  EXPECT_EQ(last_day_of_month(2023, 2), (Date{2023, 2, 28}));
  // 2000 is a leap year because it divides by 400, while 2100 is not.
  EXPECT_EQ(last_day_of_month(2000, 2), (Date{2000, 2, 29}));
  EXPECT_EQ(last_day_of_month(2100, 2), (Date{2100, 2, 28}));
  EXPECT_EQ(last_day_of_month(2027, 12), (Date{2027, 12, 31}));
  EXPECT_EQ(last_day_of_month(2027, 4), (Date{2027, 4, 30}));
  EXPECT_EQ(last_day_of_month(2027, 0), std::nullopt);
  EXPECT_EQ(last_day_of_month(2027, 13), std::nullopt);
  EXPECT_EQ(last_day_of_month(kMaxYear, 12), std::nullopt);
  // The next year is one past the largest 32-bit value, so this also covers the widening before
  // the addition.
  EXPECT_EQ(last_day_of_month(std::numeric_limits<std::int32_t>::max(), 12), std::nullopt);
}

TEST(CalendarDays, RoundTripAndRange) {
  // Includes both sides of the epoch, 1 March 1970 (59), and the first and last days of years 1 to
  // 9999.
  for (std::int64_t days : {-719162LL, -1LL, 0LL, 59LL, 10957LL, 2932896LL}) {
    const auto date = civil_from_days(days);
    ASSERT_TRUE(date);
    EXPECT_EQ(days_from_civil(*date), days);
  }
  EXPECT_EQ(civil_from_days(days_from_civil({kMaxYear, 12, 31}) + 1), std::nullopt);
  EXPECT_EQ(civil_from_days(days_from_civil({kMinYear, 1, 1}) - 1), std::nullopt);
  EXPECT_EQ(make_date(2023, 2, 29), std::nullopt);
  EXPECT_EQ(make_date(2024, 2, 29), (Date{2024, 2, 29}));
}

TEST(DateText, IsoForm) {
  EXPECT_EQ(format_date({2025, 4, 1}), "2025-04-01");
  EXPECT_EQ(format_date({987, 12, 9}), "0987-12-09");
  EXPECT_EQ(parse_date("2024-02-29"), (Date{2024, 2, 29}));
  // The refusals come from different steps: wrong length, wrong separators, or a well-formed text
  // such as "2024-13-01" that names no real date. The last one has ten characters, but its leading
  // space shifts the dashes.
  for (const char* bad : {"2023-02-29", "2024-2-29", "2024/02/29", "24-02-29x", "", "2024-13-01",
                          "2024-00-10", " 2024-02-2"})
    EXPECT_EQ(parse_date(bad), std::nullopt) << bad;
}

TEST(DocNumber, SixDigitSequence) {
  EXPECT_EQ(format_doc_number("PH", "2425", 7), "PH/2425/000007");
  // A sequence longer than six digits is neither cut nor refused.
  EXPECT_EQ(format_doc_number("PH", "2425", 1234567), "PH/2425/1234567");
  EXPECT_EQ(format_doc_number("PHGRN", "2526", 123), "PHGRN/2526/000123");
  EXPECT_EQ(format_doc_number("", "2526", 0), "/2526/000000");
}

TEST(NowMs, ReadsTheClock) {
  // 2024-01-01 as a floor: the clock of any machine running this is past it.
  EXPECT_GT(now_ms(), 1704067200000);
}

}  // namespace
}  // namespace rv::domain
