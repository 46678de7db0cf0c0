/*
 * Checks the import cell readers against tables of cell texts, with the accepted value or the
 * exact refusal sentence for each. The tests share one helper, refusal, which reduces a result to
 * text, so an unexpected acceptance shows up as a mismatch. Each loop streams the cell text into
 * its checks, so a failure names the row. The sentences are compared in full, so changing a
 * message in the readers means changing it here.
 */
#include "app/import/cell_parsers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace rv::app {
namespace {

// Checks on the way that the error kind is Invalid, the kind that carries a finished sentence. The
// marker for an accepted value matches no expected message, so the comparison fails without
// touching an absent error.
template <class T>
std::string refusal(const domain::DomainResult<T>& result) {
  if (result) return "<accepted>";
  EXPECT_EQ(result.error().kind, domain::DomainErrorKind::Invalid);
  return result.error().text;
}

// The rows fix the order of the fragment table and the choice of number: "1x15" must give 15, and
// "Inj 2ml" must be a bottle although "Inj" alone is a vial. 10000 and 10001 stand on either side
// of the size limit.
TEST(ParsePackText, Table) {
  struct Case {
    const char* text;
    std::optional<PackGuess> want;
  } const cases[] = {
      {"10's", PackGuess{"strip", "tablet", 10}},
      {"10\u2019s", PackGuess{"strip", "tablet", 10}},
      {"1x15", PackGuess{"strip", "tablet", 15}},  // the last number because of the x
      {"10 x 1", PackGuess{"strip", "tablet", 1}},
      {"1*10", PackGuess{"strip", "tablet", 10}},
      {"Strip of 10", PackGuess{"strip", "tablet", 10}},
      {"10 Caps", PackGuess{"strip", "capsule", 10}},
      {"15", PackGuess{"strip", "tablet", 15}},
      {"100ml", PackGuess{"bottle", "", 1}},
      {"Inj 2ml", PackGuess{"bottle", "", 1}},  // ml is tested before inj
      {"Inj", PackGuess{"vial", "", 1}},
      {"Ointment 20gm", PackGuess{"tube", "", 1}},
      {"Sachet", PackGuess{"sachet", "", 1}},
      {"10000", PackGuess{"strip", "tablet", 10000}},
      {"99999999999999999999 tabs 10", PackGuess{"strip", "tablet", 10}},  // too long: skipped
      {"0", std::nullopt},
      {"10001", std::nullopt},
      {"box", std::nullopt},
      {"tab", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_pack_text(c.text), c.want) << c.text;
}

// "0.29" covers rounding, since its product with 100 falls just short of 29. "10000000000" is
// exactly the limit of 10^12 paise, and one paisa more is refused with the decimal-places
// sentence. "rs 99" shows that the prefix is case-sensitive.
TEST(ParseAmountText, Table) {
  struct Case {
    const char* text;
    domain::Paise paise;  // -1: refused with `why`
    const char* why;
  } const cases[] = {
      {"₹ 1,234.50", 123450, ""},
      {"Rs. 99", 9900, ""},
      {"Rs 99", 9900, ""},
      {"Rs.Rs.99", 9900, ""},
      {"1 234", 123400, ""},
      {".5", 50, ""},
      {"5.", 500, ""},
      {"0.29", 29, ""},
      {" 12 ", 1200, ""},
      {"10000000000", 1'000'000'000'000, ""},
      {"10000000000.01", -1, "“10000000000.01” has more than 2 decimal places"},
      {"rs 99", -1, "“rs 99” is not an amount"},
      {"-5", -1, "“-5” is not an amount"},
      {"1.2.3", -1, "“1.2.3” is not an amount"},
      {".", -1, "“.” is not an amount"},
      {"", -1, "“” is not an amount"},
      {"₹", -1, "“₹” is not an amount"},
      {"12.345", -1, "“12.345” has more than 2 decimal places"},
  };
  for (const auto& c : cases) {
    const auto got = parse_amount_text(c.text);
    if (c.paise >= 0) {
      // A refusal turns into -1, which no accepted row expects.
      EXPECT_EQ(got.value_or(-1), c.paise) << c.text;
    } else {
      EXPECT_EQ(refusal(got), c.why) << c.text;
    }
  }
}

// "1e-400" and "1e400" both leave the range of a double, but the first becomes zero and is
// accepted while the second becomes infinity and is refused. "+3" and "+-1" cover the leading
// plus, which is dropped only when no second sign follows.
TEST(ParseQuantityText, Table) {
  struct Case {
    const char* text;
    double want;  // -1: refused with `why`
    const char* why;
  } const cases[] = {
      {"1,000", 1000, ""},
      {" 2.5 ", 2.5, ""},
      {"+3", 3, ""},
      {"1e3", 1000, ""},
      {"-0", 0, ""},
      {"1e-400", 0, ""},
      {"-1", -1, "Quantity “-1” can't be negative"},
      {"inf", -1, "Quantity “inf” can't be negative"},
      {"NaN", -1, "Quantity “NaN” can't be negative"},
      {"1e400", -1, "Quantity “1e400” can't be negative"},
      {"ten", -1, "Quantity “ten” is not a number"},
      {"1 000", -1, "Quantity “1 000” is not a number"},
      {"", -1, "Quantity “” is not a number"},
      {"+-1", -1, "Quantity “+-1” is not a number"},
  };
  for (const auto& c : cases) {
    const auto got = parse_quantity_text(c.text);
    if (c.want >= 0) {
      // Stops the test on a refusal, because the next lines read the value.
      ASSERT_TRUE(got) << c.text;
      EXPECT_EQ(*got, c.want) << c.text;
      // -0.0 compares equal to 0, so only the sign bit shows that "-0" came back as plain zero.
      EXPECT_FALSE(std::signbit(*got)) << c.text;
    } else {
      EXPECT_EQ(refusal(got), c.why) << c.text;
    }
  }
}

// 10 × 0.3 must come to 3 despite the binary fraction, while 10 × 0.25 is 2.5 and is refused. The
// wording changes with the multiplier, from 2 upwards. The 1e13 row passes the upper limit and
// also shows that the message writes the quantity without an exponent.
TEST(WholeUnits, Table) {
  EXPECT_EQ(whole_units(10, 0.3).value_or(-1), 3);
  EXPECT_EQ(whole_units(1, 1000).value_or(-1), 1000);
  EXPECT_EQ(whole_units(10, 0).value_or(-1), 0);
  EXPECT_EQ(refusal(whole_units(10, 0.25)), "0.25 doesn't come to whole units of the pack");
  EXPECT_EQ(refusal(whole_units(1, 2.5)), "2.5 doesn't come to whole units");
  EXPECT_EQ(refusal(whole_units(1, 1e13)), "10000000000000 doesn't come to whole units");
}

// The same text appears under several orders to show when the order matters: "2027-08-15" and
// "15-Aug-2027" ignore it, while "15-08-27" is 2027 under Dmy and 2015 under Ymd. Month-only rows
// expect the last day, with 29 February in 2028 and 28 in 2027. The refused rows cover impossible
// days and months, wrong piece counts, and years of the wrong length or range.
TEST(ParseExpiryText, Table) {
  struct Case {
    const char* text;
    DateOrder order;
    const char* want;  // nullptr: "Expiry “{}” is not a date"
  } const cases[] = {
      {"08/27", DateOrder::Dmy, "2027-08-31"},
      {"Feb-2028", DateOrder::Dmy, "2028-02-29"},
      {"Feb-2027", DateOrder::Mdy, "2027-02-28"},
      {"12/26", DateOrder::Ymd, "2026-12-31"},
      {"Sept 2027", DateOrder::Dmy, "2027-09-30"},
      {"AUGUST/27", DateOrder::Dmy, "2027-08-31"},
      {"2027-08-15", DateOrder::Dmy, "2027-08-15"},
      {"2027-08-15", DateOrder::Mdy, "2027-08-15"},
      {"2027-08-15", DateOrder::Ymd, "2027-08-15"},
      {"2027-8-5", DateOrder::Mdy, "2027-08-05"},
      {"15-Aug-2027", DateOrder::Dmy, "2027-08-15"},
      {"15-Aug-2027", DateOrder::Mdy, "2027-08-15"},
      {"15-Aug-2027", DateOrder::Ymd, "2027-08-15"},
      {"15/08/2027", DateOrder::Dmy, "2027-08-15"},
      {"15.08.27", DateOrder::Dmy, "2027-08-15"},
      {"+5/08/2027", DateOrder::Dmy, "2027-08-05"},
      {"08/31/2027", DateOrder::Mdy, "2027-08-31"},
      {"2027/08/31", DateOrder::Ymd, "2027-08-31"},
      // A short year in the ISO form goes to the date order instead of naming the year 15.
      {"15-08-27", DateOrder::Dmy, "2027-08-15"},
      {"15-08-27", DateOrder::Ymd, "2015-08-27"},
      {"08/31/2027", DateOrder::Dmy, nullptr},
      {"15/08/2027", DateOrder::Mdy, nullptr},
      {"31/02/2027", DateOrder::Dmy, nullptr},
      {"0827", DateOrder::Dmy, nullptr},
      {"08/1999", DateOrder::Dmy, nullptr},
      {"08/127", DateOrder::Dmy, nullptr},
      {"1/2/3/4", DateOrder::Dmy, nullptr},
      {"13/27", DateOrder::Dmy, nullptr},
      {"Ju/27", DateOrder::Dmy, nullptr},
      {"0/27", DateOrder::Dmy, nullptr},
      {"", DateOrder::Dmy, nullptr},
  };
  for (const auto& c : cases) {
    const auto got = parse_expiry_text(c.text, c.order);
    if (c.want) {
      // An unexpected refusal is compared as its own sentence, so the failure output shows why the
      // cell was refused.
      EXPECT_EQ(got ? domain::format_date(*got) : refusal(got), c.want) << c.text;
    } else {
      EXPECT_EQ(refusal(got), std::string("Expiry “") + c.text + "” is not a date") << c.text;
    }
  }
}

// "schedule schedule h" needs the prefix removed more than once, and "Schedule" alone must count
// as no schedule. "G1" makes sure that "G" is matched as a whole word only.
TEST(ParseScheduleText, Table) {
  struct Case {
    const char* text;
    std::optional<domain::Schedule> want;
  } const cases[] = {
      {"Schedule H1", domain::Schedule::H1}, {"Sch. X", domain::Schedule::X},
      {"H", domain::Schedule::H},            {"schedule schedule h", domain::Schedule::H},
      {"OTC", domain::Schedule::None},       {"G", domain::Schedule::None},
      {"NA", domain::Schedule::None},        {"", domain::Schedule::None},
      {"Nil", domain::Schedule::None},       {"Schedule", domain::Schedule::None},
      {"G1", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = parse_schedule_text(c.text);
    if (c.want) {
      EXPECT_EQ(got.value_or(domain::Schedule::X), *c.want) << c.text;
    } else {
      // The sentence is written out because "G1" is the only refused row; another one would need
      // its own text.
      EXPECT_EQ(refusal(got), "Unknown schedule “G1”") << c.text;
    }
  }
}

// Three refusals are told apart: text or numbers that can't be a rate ("abc", "150", "12.001"),
// halves of a full rate (2.5, 6, 9), and readable percentages that are not on the list (14, 12.5).
TEST(ParseGstRateText, Table) {
  struct Case {
    const char* text;
    long want;  // -1: refused with `why`
    std::string why;
  } const cases[] = {
      {"12%", 1200, ""},   {"GST 12", 1200, ""}, {"12.00", 1200, ""}, {"5", 500, ""},
      {"40", 4000, ""},    {"Exempt", 0, ""},    {"NIL", 0, ""},      {"-", 0, ""},
      {"0", 0, ""},        {"exempted", 0, ""},
      {"2.5", -1, "GST 2.5% looks like the CGST or SGST half — map the full GST rate"},
      {"9%", -1, "GST 9% looks like the CGST or SGST half — map the full GST rate"},
      {"6", -1, "GST 6% looks like the CGST or SGST half — map the full GST rate"},
      {"14", -1, "GST 14% is not a valid rate"},
      {"12.5", -1, "GST 12.5% is not a valid rate"},
      {"150", -1, "GST “150” is not a rate"},
      {"abc", -1, "GST “abc” is not a rate"},
      {"", -1, "GST “” is not a rate"},
      {"12.001", -1, "GST “12.001” is not a rate"},
      {"1.2.3", -1, "GST “1.2.3” is not a rate"},
  };
  for (const auto& c : cases) {
    const auto got = parse_gst_rate_text(c.text);
    if (c.want >= 0) {
      // The rate is widened to long so that both branches have one type and -1 can stand for a
      // refusal.
      EXPECT_EQ(got ? static_cast<long>(*got) : -1, c.want) << c.text;
    } else {
      EXPECT_EQ(refusal(got), c.why) << c.text;
    }
  }
}

// The year 2100 shows that only the last two digits are kept, padded to "00".
TEST(FormatDateMmYy, TwoDigitsEach) {
  EXPECT_EQ(format_date_mm_yy({2030, 1, 31}), "01/30");
  EXPECT_EQ(format_date_mm_yy({2027, 8, 31}), "08/27");
  EXPECT_EQ(format_date_mm_yy({2100, 12, 1}), "12/00");
}

// 1e20 would be shorter with an exponent, so it proves that the fixed form is kept. 0.1 has no
// exact binary value and must still print as the shortest text that reads back the same.
TEST(PlainDecimal, NoTrailingZerosNoExponent) {
  EXPECT_EQ(plain_decimal(2.5), "2.5");
  EXPECT_EQ(plain_decimal(3.0), "3");
  EXPECT_EQ(plain_decimal(0.25), "0.25");
  EXPECT_EQ(plain_decimal(1e20), "100000000000000000000");
  EXPECT_EQ(plain_decimal(0.1), "0.1");
}

}  // namespace
}  // namespace rv::app
