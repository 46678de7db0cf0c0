/*
 * Runs the invoice cell readers over tables of cell texts and checks the value or the exact
 * sentence of each. The general parsers behind them are the real ones, so a change to their
 * wording or number rules shows up here too. The readers share no state, and a test that passes
 * one problem list to many calls does so to check what gathers in it.
 */
#include "app/import/purchase_cells.hpp"

#include <gtest/gtest.h>

namespace rv::app {
namespace {

// Both ends of the range are accepted, 0 and 1,000,000. One more pack gets the same sentence as a
// fraction.
TEST(ParseWholePacks, Table) {
  struct Case {
    const char* cell;
    const char* label;
    std::int64_t want;  // -1: refused with `why`
    const char* why;
  } const cases[] = {
      {"10", "Quantity", 10, ""},
      {"10.0", "Quantity", 10, ""},
      {"1,000", "Quantity", 1000, ""},
      {"1000000", "Quantity", 1'000'000, ""},
      {"0", "Quantity", 0, ""},
      {"2.5", "Quantity", -1, "Quantity “2.5” isn't a whole number of packs"},
      {"1000001", "Quantity", -1, "Quantity “1000001” isn't a whole number of packs"},
      {"2.5", "Free", -1, "Free “2.5” isn't a whole number of packs"},
      {"ten", "Quantity", -1, "Quantity “ten” is not a number"},
      {"ten", "Free", -1, "Quantity “ten” is not a number"},  // the reader's own sentence
      {"-3", "Free", -1, "Quantity “-3” can't be negative"},
  };
  for (const auto& c : cases) {
    const auto got = parse_whole_packs(c.cell, c.label);
    if (c.want >= 0) {
      // No accepted quantity is negative, so a wrongly refused cell shows up as -1 and fails.
      EXPECT_EQ(got.value_or(-1), c.want) << c.cell;
    } else {
      // The placeholder makes a wrongly accepted cell fail with readable text, without asking for
      // an error that isn't there.
      EXPECT_EQ(got ? "<accepted>" : got.error(), c.why) << c.cell;
    }
  }
}

// All calls share one list: the six refused cells must leave their sentences in call order, and
// the accepted ones must add nothing.
TEST(PurchaseCellReaders, ValuesOrProblems) {
  Problems problems;
  EXPECT_EQ(parse_free_packs(problems, "abc"), std::nullopt);
  EXPECT_EQ(parse_rate_cell(problems, "Rs. 1,234.50"), 123450);
  EXPECT_EQ(parse_rate_cell(problems, "₹ 99"), 9900);
  EXPECT_EQ(parse_rate_cell(problems, "abc"), std::nullopt);
  EXPECT_EQ(parse_rate_cell(problems, "12.345"), std::nullopt);
  EXPECT_EQ(parse_mrp_cell(problems, "-5"), std::nullopt);
  EXPECT_EQ(parse_gst_cell(problems, "5%"), 500u);
  // Nil is a real rate of zero and must not be confused with a cell that gave no value.
  EXPECT_EQ(parse_gst_cell(problems, "NIL"), 0u);
  EXPECT_EQ(parse_gst_cell(problems, "6"), std::nullopt);
  // Day first, this is 15 August. Read month first, 15 would be the month, so the same text is
  // refused below.
  EXPECT_EQ(parse_expiry_cell(DateOrder::Dmy, problems, "15/08/2027"), "2027-08-15");
  // An expiry without a day means the last day of its month.
  EXPECT_EQ(parse_expiry_cell(DateOrder::Dmy, problems, "Aug-2027"), "2027-08-31");
  EXPECT_EQ(parse_expiry_cell(DateOrder::Mdy, problems, "15/08/2027"), std::nullopt);
  EXPECT_EQ(problems, (Problems{
                          "Quantity “abc” is not a number",
                          "Rate: “abc” is not an amount",
                          "Rate: “12.345” has more than 2 decimal places",
                          "MRP: “-5” is not an amount",
                          "GST 6% looks like the CGST or SGST half — map the full GST rate",
                          "Expiry “15/08/2027” is not a date",
                      }));
  for (const auto& p : problems) EXPECT_EQ(p.find("invalid input"), std::string::npos) << p;
}

// 100 is the highest percentage accepted and gives 10000. 7.255 comes to 725.5 basis points and
// rounds up to 726.
TEST(ParseDiscountCell, Table) {
  struct Case {
    const char* cell;
    long want;  // -1: "Discount “{}” isn't a percentage"
  } const cases[] = {
      {"12.5%", 1250}, {"12.5", 1250}, {"-12.5", 1250}, {"100", 10000}, {"7.255", 726},
      {"0", 0},        {"Rs. 5", 50},  {"100.5", -1},   {"1.2.3", -1},  {"abc", -1},
  };
  for (const auto& c : cases) {
    // A new list for each case, so the check for emptiness speaks of this cell alone.
    Problems problems;
    const auto got = parse_discount_cell(problems, c.cell);
    if (c.want >= 0) {
      EXPECT_EQ(got, static_cast<domain::BasisPoints>(c.want)) << c.cell;
      EXPECT_TRUE(problems.empty()) << c.cell;
    } else {
      EXPECT_EQ(got, std::nullopt) << c.cell;
      EXPECT_EQ(problems, Problems{std::string("Discount “") + c.cell + "” isn't a percentage"});
    }
  }
}

// The second prefix stands in the middle of the text, so removing only a leading one would fail.
TEST(StripInvalidInput, RemovesEveryOccurrence) {
  EXPECT_EQ(strip_invalid_input("invalid input: a invalid input: b"), "a b");
  EXPECT_EQ(strip_invalid_input("nothing here"), "nothing here");
}

// A "." is passed over in favour of the name before it, but a final ".." gives the fallback, as
// does a name that isn't valid UTF-8.
TEST(FileNameOf, LastOrdinaryComponent) {
  const std::pair<const char*, const char*> cases[] = {
      {"/home/shop/Bills/supplier.xlsx", "supplier.xlsx"},
      {"/home/shop/Bills/", "Bills"},
      {"supplier.csv", "supplier.csv"},
      {"/home/shop/..", "file"},
      {"/", "file"},
      {"", "file"},
      {"/home/shop/./", "shop"},
      {"/tmp/\xff.csv", "file"},
  };
  for (const auto& [path, want] : cases) EXPECT_EQ(file_name_of(path), want) << path;
}

}  // namespace
}  // namespace rv::app
