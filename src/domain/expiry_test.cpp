/*
 * Checks parse_batch_expiry from the outside. One table covers accepted and refused texts, and a
 * second test pins the full refusal sentence, which the table leaves out.
 */
#include "domain/expiry.hpp"

#include <gtest/gtest.h>

#include <string>

namespace rv::domain {
namespace {

// The accepted rows vary separator, month form and year length around the same month, then try
// both February lengths and the year limits 2000 and 2099. The refused rows step just past those
// limits or break the month-year shape.
TEST(ParseBatchExpiry, ReadsWhatPacksPrint) {
  struct Case {
    const char* name;
    const char* text;
    const char* want;  // nullptr: refused, quoting the trimmed text
  } const cases[] = {
      {"slash", "08/27", "2027-08-31"},
      {"hyphen", "8-27", "2027-08-31"},
      {"dot", "08.27", "2027-08-31"},
      {"space", "08 27", "2027-08-31"},
      {"no leading zero", "8/27", "2027-08-31"},
      {"four-digit year", "08/2027", "2027-08-31"},
      {"abbreviation", "AUG 2027", "2027-08-31"},
      {"abbreviation lower case", "aug/27", "2027-08-31"},
      {"full month name", "August-2027", "2027-08-31"},
      {"full name mixed case", "sEPTember 27", "2027-09-30"},
      {"leap February", "02/28", "2028-02-29"},
      {"plain February", "02/27", "2027-02-28"},
      {"trimmed around", "  11/30 \t", "2030-11-30"},
      {"full date kept", "2027-08-15", "2027-08-15"},
      {"full date trimmed", " 2027-08-15 ", "2027-08-15"},
      {"year 2000", "01/00", "2000-01-31"},
      {"year 2099", "12/2099", "2099-12-31"},
      {"month 13", "13/27", nullptr},
      {"month 0", "00/27", nullptr},
      {"year before 2000", "08/1999", nullptr},
      {"year after 2099", "08/2100", nullptr},
      {"no separator", "0827", nullptr},
      {"one-digit year", "08/7", nullptr},
      {"three-digit year", "08/027", nullptr},
      {"short month word", "AU/27", nullptr},
      {"unknown month word", "Agu/27", nullptr},
      {"second separator", "08/02/27", nullptr},
      {"empty", "", nullptr},
      {"impossible full date", "2027-02-30", nullptr},
  };
  for (const auto& c : cases) {
    auto got = parse_batch_expiry(c.text);
    if (c.want) {
      // value_or turns an unexpected refusal into a plain mismatch, so the remaining rows still
      // run.
      EXPECT_EQ(got.value_or("<refused>"), c.want) << c.name;
    } else {
      // ASSERT ends the test here, because the next line reads error(), which exists only on a
      // refusal. *got is evaluated only when the assertion fails, and then a value is present.
      ASSERT_FALSE(got) << c.name << " gave " << *got;
      EXPECT_EQ(got.error().kind, DomainErrorKind::Invalid) << c.name;
    }
  }
}

// The blanks around the input must not appear between the quotation marks.
TEST(ParseBatchExpiry, RefusalQuotesTheTrimmedText) {
  auto got = parse_batch_expiry("  13/27 ");
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().text, "Expiry “13/27” — use MM/YY, e.g. 08/27");
}

}  // namespace
}  // namespace rv::domain
