/*
 * Checks the money of whole documents: summing priced lines, settling against a supplier's printed
 * total, and sharing a line out over partial returns. The numbers sit on the edges where a rule
 * flips: half a rupee, a difference of 1000 paise and the ends of the 64-bit range. The return
 * tests rest on one property, that the parts given back add up to the original line in every
 * field.
 */
#include "domain/totals.hpp"

#include <gtest/gtest.h>

#include "domain/domain_error_print.hpp"

#include <limits>

namespace rv::domain {
namespace {

constexpr Paise kMaxPaise = std::numeric_limits<Paise>::max();

}  // namespace

namespace {

// A line without discount or tax, so gross, taxable and total are the same amount and the line
// stays consistent.
LineCalc line_total(Paise total) { return {total, 0, total, 0, 0, 0, total}; }

TEST(SumBillTotals, AddsTwoSaleLinesAndRounds) {
  const std::vector<LineCalc> lines{{16800, 1680, 13500, 810, 810, 0, 15120},
                                    {4666, 0, 4444, 111, 111, 0, 4666}};
  // The lines add up to 19786, which rounds to 19800 and leaves a round-off of 14. Without
  // rounding the round-off is 0.
  const DocTotals want{21466, 1680, 17944, 921, 921, 0, 19786, 14, 19800};
  EXPECT_EQ(sum_bill_totals(lines, true).value(), want);
  const DocTotals unrounded{21466, 1680, 17944, 921, 921, 0, 19786, 0, 19786};
  EXPECT_EQ(sum_bill_totals(lines, false).value(), unrounded);
  EXPECT_EQ(sum_bill_totals({}, true).value(), DocTotals{});
}

TEST(SumBillTotals, RupeeRoundingAtTheHalf) {
  // The round-off is the grand total minus the exact sum, so its sign follows the direction of
  // rounding: -149 goes to -100 with +49, while -150 goes away from zero to -200 with -50.
  struct Case {
    Paise exact, grand_total, round_off;
  } const cases[] = {
      {10050, 10100, 50},  {10049, 10000, -49}, {-150, -200, -50}, {-149, -100, 49},
      {-50, -100, -50},    {50, 100, 50},       {49, 0, -49},      {0, 0, 0},
      {12300, 12300, 0},
  };
  for (const auto& c : cases) {
    const auto got = sum_bill_totals({line_total(c.exact)}, true).value();
    EXPECT_EQ(got.exact, c.exact);
    EXPECT_EQ(got.grand_total, c.grand_total) << c.exact;
    EXPECT_EQ(got.round_off, c.round_off) << c.exact;
  }
}

TEST(SumBillTotals, RefusesSumsPast64Bits) {
  EXPECT_EQ(sum_bill_totals({line_total(kMaxPaise), line_total(1)}, false).error(),
            amount_too_large_error());
  // Rounding to the rupee cannot leave the range: both ends lie below half a rupee.
  EXPECT_EQ(sum_bill_totals({line_total(kMaxPaise)}, true)->grand_total, kMaxPaise - 7);
  EXPECT_EQ(sum_bill_totals({line_total(std::numeric_limits<Paise>::min())}, true)->grand_total,
            std::numeric_limits<Paise>::min() + 8);
  // A large line that a negative one brings back into range is fine.
  EXPECT_EQ(sum_bill_totals({line_total(kMaxPaise), line_total(1), line_total(-2)}, false)->exact,
            kMaxPaise - 1);
}

TEST(ReconcileBillTotal, AcceptsTheSuppliersRoundingUpToTenRupees) {
  // The 1000 paise limit is inclusive in both directions, and the supplier's figure is then kept
  // as printed. Without one, 49649 rounds down to 49600 and 49650 up to 49700.
  struct Case {
    const char* name;
    Paise exact;
    std::optional<Paise> invoice;
    SettledTotal want;
  } const cases[] = {
      {"14 paise above", 49686, 49700, {49700, 14}},
      {"exactly 1000 above", 49686, 50686, {50686, 1000}},
      {"exactly 1000 below", 49686, 48686, {48686, -1000}},
      {"same", 49686, 49686, {49686, 0}},
      {"no invoice total rounds up", 49686, std::nullopt, {49700, 14}},
      {"no invoice total rounds down", 49649, std::nullopt, {49600, -49}},
      {"no invoice total half rupee", 49650, std::nullopt, {49700, 50}},
  };
  for (const auto& c : cases) EXPECT_EQ(reconcile_bill_total(c.exact, c.invoice).value(), c.want) << c.name;
}

TEST(ReconcileBillTotal, Refusals) {
  // 50687 - 49686 is 1001, the first difference refused. The bill that is too low by the same
  // amount gives the same sentence, because the message shows the magnitude.
  EXPECT_EQ(reconcile_bill_total(49686, 50687).error(),
            DomainError::invalid("The bill total is ₹10.01 away from the items added up "
                                 "(₹496.86) — check rates and quantities"));
  EXPECT_EQ(reconcile_bill_total(49686, 48685).error(),
            DomainError::invalid("The bill total is ₹10.01 away from the items added up "
                                 "(₹496.86) — check rates and quantities"));
  // The two totals are only 4 paise apart, so this shows that the sign is checked before the
  // difference.
  EXPECT_EQ(reconcile_bill_total(-5, -1).error(), DomainError::invalid("Bill total can't be negative"));
  // The difference is 2^64 - 1, which can't be formatted as an amount, so the general refusal
  // replaces the sentence with figures.
  EXPECT_EQ(reconcile_bill_total(std::numeric_limits<Paise>::min(), kMaxPaise).error(),
            amount_too_large_error());
  EXPECT_EQ(reconcile_bill_total(kMaxPaise, std::nullopt).value(), (SettledTotal{kMaxPaise - 7, -7}));
}

TEST(ProrateReturnLine, OneUnitAtATimeAddsUpToTheLine) {
  const LineCalc line{3000, 0, 2678, 161, 161, 0, 3000};
  // Each cgst is a difference of rounded running shares of 161: 53.67 gives 54, 107.33 gives 107,
  // and the end is 161, so the parts are 54, 53 and 54. Rounding each third separately would give
  // 54 three times, or 162. Taxable is what remains of the total, hence 892, 894 and 892.
  const LineCalc want[] = {{1000, 0, 892, 54, 54, 0, 1000},
                           {1000, 0, 894, 53, 53, 0, 1000},
                           {1000, 0, 892, 54, 54, 0, 1000}};
  for (int k = 0; k < 3; ++k) EXPECT_EQ(prorate_return_line(line, 3, k, 1).value(), want[k]) << k;
}

TEST(ProrateReturnLine, UnevenReturnsOfADiscountedLine) {
  const LineCalc line{8642, 648, 6774, 610, 610, 0, 7994};
  EXPECT_EQ(prorate_return_line(line, 7, 0, 2).value(), (LineCalc{2469, 185, 1936, 174, 174, 0, 2284}));
  // Gross runs from 2469 after two units to 6173 after five, since 8642 * 5 / 7 is 6172.86, so
  // these three units carry 3704.
  EXPECT_EQ(prorate_return_line(line, 7, 2, 3).value(), (LineCalc{3704, 278, 2902, 262, 262, 0, 3426}));
  EXPECT_EQ(prorate_return_line(line, 7, 5, 2).value(), (LineCalc{2469, 185, 1936, 174, 174, 0, 2284}));
  EXPECT_EQ(prorate_return_line(line, 7, 0, 7).value(), line);
}

TEST(ProrateReturnLine, EveryOrderOfReturnsSumsExactly) {
  // The third line is negative, so the shares are also rounded below zero.
  const LineCalc lines[] = {{16800, 1680, 13500, 810, 810, 0, 15120},
                            {4666, 0, 4444, 0, 0, 222, 4666},
                            {-999, -1, -890, -54, -54, 0, -998}};
  // Every split adds up to the 15 units of the line; otherwise the sum couldn't equal the whole
  // line.
  const std::vector<std::vector<std::int64_t>> splits{
      {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {5, 5, 5}, {7, 1, 7}, {14, 1}, {2, 13}, {15}};
  for (const LineCalc& line : lines) {
    for (const auto& split : splits) {
      LineCalc sum{};
      std::int64_t returned = 0;
      for (const std::int64_t n : split) {
        const LineCalc part = prorate_return_line(line, 15, returned, n).value();
        EXPECT_EQ(part.total, part.taxable + part.cgst + part.sgst + part.igst);
        EXPECT_EQ(part.discount, part.gross - part.total);
        sum = {sum.gross + part.gross, sum.discount + part.discount, sum.taxable + part.taxable,
               sum.cgst + part.cgst,   sum.sgst + part.sgst,         sum.igst + part.igst,
               sum.total + part.total};
        // The next call needs the units returned so far, because its share starts where the last
        // one ended.
        returned += n;
      }
      EXPECT_EQ(sum, line) << line.gross << " in " << split.size() << " returns";
    }
  }
}

TEST(ProrateReturnLine, EqualThirdsAndEmptyLines) {
  const LineCalc line{3000, 300, 2412, 144, 144, 0, 2700};
  const LineCalc third{1000, 100, 804, 48, 48, 0, 900};
  for (int k = 0; k < 3; ++k) EXPECT_EQ(prorate_return_line(line, 15, 5 * k, 5).value(), third);
  // A line of 0 units gives zeros before any division, whatever the other counts are.
  EXPECT_EQ(prorate_return_line(line, 0, 4, 9).value(), LineCalc{});
}

TEST(ProrateReturnLine, RefusesSharesPast64Bits) {
  // Returning more than the line holds is the caller's check; it must still not wrap.
  const LineCalc line{kMaxPaise, 0, kMaxPaise, 0, 0, 0, kMaxPaise};
  EXPECT_EQ(prorate_return_line(line, 1, 0, 2).error(), amount_too_large_error());
  // Unit counts whose sum leaves 64 bits are refused before any product is formed.
  constexpr std::int64_t kMinUnits = std::numeric_limits<std::int64_t>::min();
  const LineCalc negative{kMinUnits, 0, kMinUnits, 0, 0, 0, kMinUnits};
  // Together the counts make -2^64, and multiplied by an amount of -2^63 that is 2^127, one past
  // the largest 128-bit value. The check on the unit sum has to come before the products.
  EXPECT_EQ(prorate_return_line(negative, 3, kMinUnits, kMinUnits).error(),
            make_quantity_too_large_error());
  EXPECT_EQ(prorate_return_line(line, 3, kMaxPaise, 1).error(), make_quantity_too_large_error());
  // The same counts that were refused above give zeros here, because a line of 0 units is answered
  // before the counts are added.
  EXPECT_EQ(prorate_return_line(line, 0, kMaxPaise, 1).value(), LineCalc{});
}

}  // namespace
}  // namespace rv::domain
