/*
 * Tests for the form field checks, covering both the cleaned value and the exact refusal sentence.
 * Most tables use a null expected text to mark a refusal, and the loop then compares the error's
 * wording instead of the value. Several inputs are non-ASCII on purpose, to fix where bytes, code
 * points and look-alike characters make a difference.
 */
#include "domain/checks.hpp"

#include <gtest/gtest.h>

#include "test_support/domain_refusal.hpp"

namespace rv::domain {
namespace {

constexpr const char* kBadUsername = "username: 3-32 letters, digits, . or _";

// Length is tried at both edges, 2 and 3, then 32 and 33. The two Unicode capitals show that
// lower-casing happens before the character test: one turns into a plain k and passes, the other
// leaves a combining mark behind and is refused.
TEST(CheckUsername, CleansOrRefuses) {
  struct Case {
    const char* text;
    const char* want;  // nullptr: refused
  } const cases[] = {
      {" Desk.A ", "desk.a"},
      {"\u00A0ravi_01\t", "ravi_01"},
      {"___", "___"},
      {"123", "123"},
      {"abcdefghijabcdefghijabcdefghijab", "abcdefghijabcdefghijabcdefghijab"},  // 32
      {"\u212Aumar", "kumar"},  // KELVIN SIGN lower-cases to an ASCII k
      {"ab", nullptr},
      {"__", nullptr},
      {"abcdefghijabcdefghijabcdefghijabc", nullptr},  // 33
      {"desk a", nullptr},
      {"ravi-01", nullptr},
      {"\u0130lker", nullptr},  // lower-cases to i + a combining dot
      {"rávi", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    const auto got = check_username(c.text);
    if (c.want) {
      // The fallback text turns an unexpected refusal into an ordinary mismatch that prints the
      // input, and the loop carries on with the next row.
      EXPECT_EQ(got.value_or("<refused>"), c.want) << c.text;
    } else {
      EXPECT_EQ(refusal(got), kBadUsername) << c.text;
    }
  }
}

TEST(CheckPasswordLength, CountsCharactersNotBytes) {
  EXPECT_EQ(refusal(check_password_length("1234567")), "password must be at least 8 characters");
  EXPECT_TRUE(check_password_length("12345678"));
  EXPECT_TRUE(check_password_length("passwörd"));  // 8 characters, 9 bytes
  EXPECT_TRUE(check_password_length("pässwörd"));  // 8 characters, 10 bytes
  EXPECT_FALSE(check_password_length("पासवर्ड"));    // 7 characters, 21 bytes
  // Four spaces, a letter and three spaces make exactly 8.
  EXPECT_TRUE(check_password_length("    a   "));  // spaces count, nothing trimmed
}

TEST(NormalizePhone, KeepsTenDigits) {
  constexpr const char* kBad = "Phone number doesn't look right — use the 10-digit number";
  struct Case {
    const char* text;
    const char* want;  // nullptr: refused
  } const cases[] = {
      {"+91 98765 43210", "9876543210"},
      {"09876543210", "9876543210"},
      {"0484-2345678", "4842345678"},  // 11 digits starting with 0: last ten
      {"080-2345678", "0802345678"},
      {"123456", "123456"},
      {"(0)", nullptr},
      {"", ""},
      {"  ", ""},
      {"12345", nullptr},
      {"19876543210", nullptr},
      {"929876543210", nullptr},
      {"9198765432101", nullptr},
      {"९८७६५४३२१०", ""},  // other scripts' digits are dropped
  };
  for (const auto& c : cases) {
    const auto got = normalize_phone(c.text);
    if (c.want) {
      EXPECT_EQ(got.value_or("<refused>"), c.want) << c.text;
    } else {
      EXPECT_EQ(refusal(got), kBad) << c.text;
    }
  }
}

TEST(CheckGstRate, SixRates) {
  // 99999 is not one of the six rates, so a refusal can't pass for a match.
  for (const BasisPoints rate : {0u, 500u, 1200u, 1800u, 2800u, 4000u})
    EXPECT_EQ(check_gst_rate(rate).value_or(99999), rate);
  // These rows cover the three ways the percentage is written: whole (1300), one decimal (1250,
  // 10) and two decimals with a padded zero (5, 1205). The last row is the largest 32-bit value.
  struct Case {
    BasisPoints rate;
    const char* want;
  } const cases[] = {
      {1250, "GST 12.5% is not a valid rate"}, {1300, "GST 13% is not a valid rate"},
      {5, "GST 0.05% is not a valid rate"},    {1, "GST 0.01% is not a valid rate"},
      {10, "GST 0.1% is not a valid rate"},    {1205, "GST 12.05% is not a valid rate"},
      {4294967295u, "GST 42949672.95% is not a valid rate"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal(check_gst_rate(c.rate)), c.want);
}

TEST(CheckHsn, FourSixOrEightDigits) {
  EXPECT_EQ(check_hsn(" 3004 ").value_or("<refused>"), "3004");
  EXPECT_EQ(check_hsn("300490").value_or("<refused>"), "300490");
  EXPECT_EQ(check_hsn("30049099").value_or("<refused>"), "30049099");
  EXPECT_EQ(check_hsn("").value_or("<refused>"), "");
  EXPECT_EQ(check_hsn("  ").value_or("<refused>"), "");
  // The lengths around the permitted ones are refused, and an inner space is not removed. The
  // full-width digits look like four characters but take 12 bytes in UTF-8.
  for (const char* bad : {"30049", "3004A", "3004909", "300", "300490991", "30 04", "３００４"})
    EXPECT_EQ(refusal(check_hsn(bad)), "HSN code must be 4, 6 or 8 digits") << bad;
}

// The first and third rows break several rules at once, so they fix which message wins: MRP before
// selling price, selling price before cost. The accepted rows show that a selling price equal to
// the MRP, a zero cost and a cost above the MRP are fine.
TEST(CheckBatchPrices, RefusalsInOrder) {
  struct Case {
    Paise mrp, sale;
    std::optional<Paise> cost;
    const char* want;  // nullptr: accepted
  } const cases[] = {
      {0, -5, -5, "MRP is required"},
      {-1, 10, 1, "MRP is required"},
      {1000, 0, -5, "Selling price must be above zero and not more than MRP"},
      {1000, 1001, 1, "Selling price must be above zero and not more than MRP"},
      {1000, 1000, -1, "Cost can't be negative"},
      {1000, 1000, std::nullopt, nullptr},
      {1000, 900, 0, nullptr},
      {1000, 900, 5000, nullptr},
  };
  for (const auto& c : cases) {
    const auto got = check_batch_prices(c.mrp, c.sale, c.cost);
    if (c.want) {
      EXPECT_EQ(refusal(got), c.want) << c.mrp << " " << c.sale;
    } else {
      EXPECT_TRUE(got) << c.mrp << " " << c.sale;
    }
  }
}

TEST(HandEntryLimits, PricesAndQuantitiesStayFarFromOverflow) {
  EXPECT_TRUE(check_pack_price_limits(kMaxPackPrice, kMaxPackPrice));
  EXPECT_TRUE(check_pack_price_limits(kMaxPackPrice, std::nullopt));
  EXPECT_EQ(refusal(check_pack_price_limits(kMaxPackPrice + 1, 0)), "MRP can't be more than ₹1,00,00,000");
  EXPECT_EQ(refusal(check_pack_price_limits(1000, kMaxPackPrice + 1)),
            "Cost can't be more than ₹1,00,00,000");
  // The limits themselves are accepted in both directions and one unit beyond is refused. The two
  // 64-bit extremes guard against a check that negates its input.
  for (std::int64_t ok : {kMaxHandUnits, -kMaxHandUnits, std::int64_t{0}}) EXPECT_TRUE(check_hand_quantity(ok));
  for (std::int64_t bad : {kMaxHandUnits + 1, -kMaxHandUnits - 1, INT64_MIN, INT64_MAX}) {
    EXPECT_EQ(refusal(check_hand_quantity(bad)), "Quantity can't be more than 10,000,000 units") << bad;
  }
}

// A non-ASCII letter breaks a word: the è in "Crème" becomes one space although it is two bytes.
// Leading ones leave no space, so the Devanagari name keeps just "500".
TEST(MakeNameKey, KeepsLatinLettersAndDigits) {
  struct Case {
    const char* text;
    std::string want;
  } const cases[] = {
      {"Para-500  Tab.", "para 500 tab"},
      {"Crème", "cr me"},
      {"***", ""},
      {"  Dolo 650 ", "dolo 650"},
      {"\u212Aeto", "keto"},
      {"\u0130NSULIN", "i nsulin"},
      {"पैरासिटामोल 500", "500"},
      {"A_B", "a b"},
  };
  for (const auto& c : cases) EXPECT_EQ(make_name_key(c.text), c.want) << c.text;

  // The key stops at 200 characters; a cut just after a gap keeps the space.
  const std::string long_word(250, 'a');
  EXPECT_EQ(make_name_key(long_word), std::string(200, 'a'));
  // 199 letters plus the pending space and a c make 201, and the cut back to 200 leaves the space
  // last. With 200 letters the loop stops before it sees the gap.
  const std::string gap_at_200 = std::string(199, 'b') + "  cc";
  EXPECT_EQ(make_name_key(gap_at_200), std::string(199, 'b') + " ");
  const std::string gap_at_201 = std::string(200, 'b') + "  cc";
  EXPECT_EQ(make_name_key(gap_at_201), std::string(200, 'b'));
}

TEST(BadExpiryError, TrimsTheTypedText) {
  // Compares the whole error object, not just its sentence.
  EXPECT_EQ(bad_expiry_error("  13/27 "), DomainError::invalid("Expiry “13/27” — use MM/YY, e.g. 08/27"));
}

}  // namespace
}  // namespace rv::domain
