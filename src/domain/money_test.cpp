/*
 * Pins down the paise arithmetic: rounding division, line pricing for sales and purchases,
 * pack-to-unit conversion, formatting and overflow-checked sums. Most tests walk a table of
 * literal inputs and expected results, so a changed rounding rule shows up as a difference of one
 * paisa in a named row. A sale price already contains the tax, which is taken out of it, while a
 * purchase rate is before tax, which is added on top. The refusal tables also fix the order of the
 * checks, by giving inputs that break several rules at once.
 */
#include "domain/money.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace rv::domain {
namespace {

constexpr Paise kMax = std::numeric_limits<Paise>::max();
constexpr Paise kMin = std::numeric_limits<Paise>::min();

// Returns the sentence for comparison after checking the kind. The check is an EXPECT, so a wrong
// kind is reported and the text is still compared.
std::string refusal(const DomainError& error) {
  EXPECT_EQ(error.kind, DomainErrorKind::Invalid);
  return error.text;
}

TEST(RoundDiv, HalvesGoAwayFromZero) {
  // 11375/10 is 1137.5 and gives 1138, and -11375/10 gives -1138, so the sign only mirrors the
  // result. The row 15/-10 covers a negative divisor: -1.5 becomes -2.
  struct Case {
    long long n, d, want;
  } const cases[] = {
      {11375, 10, 1138}, {-11375, 10, -1138}, {11374, 10, 1137}, {-11374, 10, -1137},
      {5, 10, 1},        {-5, 10, -1},        {4, 10, 0},        {-4, 10, 0},
      {15, -10, -2},     {0, 7, 0},           {6, 3, 2},         {-6, 3, -2},
  };
  for (const auto& c : cases)
    EXPECT_EQ(static_cast<long long>(round_div(c.n, c.d)), c.want) << c.n << "/" << c.d;
  // The product is formed at full width: no intermediate overflow.
  const Int128 big = Int128{kMax} * 10000;
  EXPECT_EQ(static_cast<Paise>(round_div(big, 10000)), kMax);
}

// Gross is mrp * units / pack, rounded, and the discount is then taken from it. For 1000 paise and
// 3 units at 12% the total is 3000, whose rounded pre-tax base is 2679; 6% of that is 160.74, so
// each half is 161. Taxable is then 3000 - 322 = 2678, which keeps the parts adding up to what the
// customer pays.
TEST(PriceSaleLine, WorkedExamples) {
  struct Case {
    const char* name;
    Paise mrp;
    std::int64_t units, pack;
    BasisPoints discount_bp, gst_bp;
    Supply supply;
    // Positional values: gross, discount, taxable, cgst, sgst, igst, total. Intra-state rows split
    // the tax over cgst and sgst, and inter-state rows put it in igst.
    LineCalc want;
  } const cases[] = {
      {"discounted strip", 11200, 15, 10, 1000, 1200, Supply::Intra,
       {16800, 1680, 13500, 810, 810, 0, 15120}},
      {"gross rounds down", 9999, 7, 15, 0, 500, Supply::Intra, {4666, 0, 4444, 111, 111, 0, 4666}},
      {"inter-state", 9999, 7, 15, 0, 500, Supply::Inter, {4666, 0, 4444, 0, 0, 222, 4666}},
      {"no tax", 9999, 7, 15, 0, 500, Supply::NoTax, {4666, 0, 4666, 0, 0, 0, 4666}},
      {"taxable is the remainder, not the base", 1000, 3, 1, 0, 1200, Supply::Intra,
       {3000, 0, 2678, 161, 161, 0, 3000}},
      {"full discount", 1000, 3, 1, 10000, 1200, Supply::Intra, {3000, 3000, 0, 0, 0, 0, 0}},
      {"gst 0", 1000, 3, 1, 0, 0, Supply::Intra, {3000, 0, 3000, 0, 0, 0, 3000}},
      {"half-paisa gross rounds up", 35, 1, 2, 0, 1200, Supply::Intra, {18, 0, 16, 1, 1, 0, 18}},
      {"odd discount intra", 12345, 7, 10, 750, 1800, Supply::Intra,
       {8642, 648, 6774, 610, 610, 0, 7994}},
      {"odd discount inter", 12345, 7, 10, 750, 1800, Supply::Inter,
       {8642, 648, 6774, 0, 0, 1220, 7994}},
      {"28 percent", 99999, 1, 3, 333, 2800, Supply::Intra, {33333, 1110, 25175, 3524, 3524, 0, 32223}},
      {"free medicine", 0, 5, 10, 0, 1200, Supply::Intra, {0, 0, 0, 0, 0, 0, 0}},
      {"largest gross", kMax, 1, 1, 0, 0, Supply::Intra, {kMax, 0, kMax, 0, 0, 0, kMax}},
  };
  for (const auto& c : cases) {
    const auto got = price_sale_line(c.mrp, c.units, c.pack, c.discount_bp, c.gst_bp, c.supply);
    // Must be an ASSERT: dereferencing a refused result below would be undefined behaviour. It
    // also ends the test, so later rows don't run after a refusal.
    ASSERT_TRUE(got) << c.name;
    EXPECT_EQ(*got, c.want) << c.name;
    // These two identities also guard the table itself, since a mistyped row that matched the
    // result would still have to add up.
    EXPECT_EQ(got->total, got->taxable + got->cgst + got->sgst + got->igst) << c.name;
    EXPECT_EQ(got->total, got->gross - got->discount) << c.name;
  }
}

TEST(PriceSaleLine, RefusalsInOrder) {
  // The first row breaks all four input rules and must report the quantity. Each later rule is
  // then reached by mending the ones before it. In the first overflow row kMax / 2 + 1 is 2^62, so
  // two units make 2^63, just one paisa past the largest amount.
  struct Case {
    const char* name;
    Paise mrp;
    std::int64_t units, pack;
    BasisPoints discount_bp;
    const char* want;
  } const cases[] = {
      {"zero units before everything", -1, 0, 0, 20000, "Quantity must be more than 0"},
      {"negative units", 100, -3, 10, 0, "Quantity must be more than 0"},
      {"zero pack", -1, 1, 0, 20000, "Pack size must be more than 0"},
      {"negative price", -1, 1, 1, 20000, "Price can't be negative"},
      {"discount over 100%", 100, 1, 1, 10001, "Discount can't be more than 100%"},
      {"gross past 64 bits", kMax / 2 + 1, 2, 1, 0, "Amount is too large"},
      {"gross past 64 bits, many units", kMax, kMax, 1, 0, "Amount is too large"},
  };
  for (const auto& c : cases) {
    const auto got = price_sale_line(c.mrp, c.units, c.pack, c.discount_bp, 1200, Supply::Intra);
    ASSERT_FALSE(got) << c.name;
    EXPECT_EQ(refusal(got.error()), c.want) << c.name;
  }
}

// Tax is worked out on the discounted amount and added to it. For 10 packs at 4550 the gross is
// 45500, 2.5% is 1137.5 and rounds to 1138, leaving 44362. Two halves of 6% round up to 2662 each,
// but a single 12% is 5323.44 and rounds down to 5323, so the same line totals 49686 intra-state
// and 49685 inter-state.
TEST(PricePurchaseLine, WorkedExamples) {
  struct Case {
    const char* name;
    std::int64_t qty, free;
    Paise rate;
    BasisPoints discount_bp, gst_bp;
    bool inter;
    LineCalc want;
  } const cases[] = {
      {"discount 1137.5 rounds to 1138, intra", 10, 0, 4550, 250, 1200, false,
       {45500, 1138, 44362, 2662, 2662, 0, 49686}},
      {"same line inter-state", 10, 0, 4550, 250, 1200, true, {45500, 1138, 44362, 0, 0, 5323, 49685}},
      {"free packs only cost nothing", 0, 5, 0, 0, 1200, false, {0, 0, 0, 0, 0, 0, 0}},
      {"free packs with a rate cost nothing", 0, 5, 100, 0, 1200, false, {0, 0, 0, 0, 0, 0, 0}},
      {"small discount", 3, 1, 3333, 125, 500, false, {9999, 125, 9874, 247, 247, 0, 10368}},
      {"40 percent", 7, 0, 1999, 0, 4000, true, {13993, 0, 13993, 0, 0, 5597, 19590}},
  };
  for (const auto& c : cases) {
    const auto got = price_purchase_line(c.qty, c.free, c.rate, c.discount_bp, c.gst_bp, c.inter);
    ASSERT_TRUE(got) << c.name;
    EXPECT_EQ(*got, c.want) << c.name;
  }
}

TEST(PricePurchaseLine, RefusalsInOrder) {
  // Most rows carry a later fault as well, such as a discount of 20000, to show which check wins.
  // A rate of 0 is refused only when there are billed packs; the worked examples accept it for
  // free packs alone. In the last row the taxable amount and both tax halves fit in 64 bits, and
  // only their sum doesn't.
  struct Case {
    const char* name;
    std::int64_t qty, free;
    Paise rate;
    BasisPoints discount_bp, gst_bp;
    const char* want;
  } const cases[] = {
      {"negative qty", -1, 0, -1, 20000, 0, "Quantity can't be negative"},
      {"negative free", 1, -1, -1, 20000, 0, "Quantity can't be negative"},
      {"nothing came", 0, 0, -1, 20000, 0, "Enter how many packs came"},
      {"negative rate", 1, 0, -1, 20000, 0, "Rate can't be negative"},
      {"billed packs without rate", 5, 0, 0, 20000, 0, "Enter the rate, or put the packs under Free"},
      {"discount over 100%", 5, 0, 10, 10001, 0, "Discount can't be more than 100%"},
      {"qty times rate past 64 bits", 2, 0, kMax / 2 + 1, 0, 0, "Amount is too large"},
      // An unchecked absurd rate must not wrap the tax or the total.
      {"tax past 64 bits", 1, 0, kMax / 2, 0, 4'000'000'000u, "Amount is too large"},
      {"total past 64 bits", 1, 0, kMax - 10, 0, 1200, "Amount is too large"},
  };
  for (const auto& c : cases) {
    const auto got = price_purchase_line(c.qty, c.free, c.rate, c.discount_bp, c.gst_bp, false);
    ASSERT_FALSE(got) << c.name;
    EXPECT_EQ(refusal(got.error()), c.want) << c.name;
  }
}

TEST(UnitsFromPacks, ConvertsAndRefuses) {
  struct Case {
    // The loose count must stay below a full pack, except that a pack size of 1 takes 25 loose
    // units. The pack size is checked before the signs, as the row with -1 packs of -5 shows. At
    // the limit, max / 10 packs of 10 leave room for exactly 7 more units, so 7 gives the maximum
    // and 8 is refused.
    std::int64_t packs, loose, pack_size;
    std::int64_t want;  // -1: refused with `error`
    const char* error;
  } const cases[] = {
      {2, 3, 10, 23, ""},
      {0, 9, 10, 9, ""},
      {0, 25, 1, 25, ""},
      {0, 0, 10, 0, ""},
      {0, 10, 10, -1, "Loose quantity must be less than a full pack (10)"},
      {1, 0, 0, -1, "Pack size must be at least 1"},
      {-1, 0, -5, -1, "Pack size must be at least 1"},
      {-1, 0, 10, -1, "Quantity can't be negative"},
      {0, -1, 10, -1, "Quantity can't be negative"},
      {std::numeric_limits<std::int64_t>::max() / 10 + 1, 0, 10, -1, "Quantity is too large"},
      {std::numeric_limits<std::int64_t>::max() / 10, 8, 10, -1, "Quantity is too large"},
      {std::numeric_limits<std::int64_t>::max() / 10, 7, 10, std::numeric_limits<std::int64_t>::max(), ""},
  };
  for (const auto& c : cases) {
    const auto got = units_from_packs(c.packs, c.loose, c.pack_size);
    // Zero is a valid result, so only a negative `want` marks a refusal.
    if (c.want >= 0) {
      ASSERT_TRUE(got) << c.packs << "," << c.loose << "," << c.pack_size;
      EXPECT_EQ(*got, c.want);
    } else {
      ASSERT_FALSE(got) << c.packs << "," << c.loose << "," << c.pack_size;
      EXPECT_EQ(refusal(got.error()), c.error);
    }
  }
}

TEST(FormatMoney, PlainRupeesAndPaise) {
  // -5 checks that the sign survives when the rupee part is 0. kMin has no positive counterpart in
  // 64 bits, so formatting can't simply negate the amount first.
  struct Case {
    Paise amount;
    const char* want;
  } const cases[] = {
      {123456, "1234.56"}, {-5, "-0.05"},   {0, "0.00"},         {100, "1.00"},
      {-100, "-1.00"},     {1001, "10.01"}, {-123456, "-1234.56"},
      {kMax, "92233720368547758.07"},       {kMin, "-92233720368547758.08"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_money(c.amount), c.want) << c.want;
}

TEST(CheckedPaise, RefusesOverflow) {
  EXPECT_EQ(add_paise(2, 3).value(), 5);
  EXPECT_EQ(add_paise(kMax, 1).error(), amount_too_large_error());
  EXPECT_EQ(add_paise(kMin, -1).error(), amount_too_large_error());
  EXPECT_EQ(subtract_paise(kMin, 1).error(), amount_too_large_error());
  // 0 - kMin is 2^63, one past kMax. Subtracting by adding the negated amount would already
  // overflow in the negation.
  EXPECT_EQ(subtract_paise(0, kMin).error(), amount_too_large_error());
  EXPECT_EQ(amount_too_large_error(), DomainError::invalid("Amount is too large"));
  EXPECT_EQ(make_quantity_too_large_error(), DomainError::invalid("Quantity is too large"));
}

}  // namespace
}  // namespace rv::domain
