/*
 * Checks the column rules, the reading of item rows and the limits on line count, using rows built
 * in memory. The main table mixes good, skipped and faulty rows, so one read shows the skip count,
 * the converted values and the order of problem messages together.
 */
#include "app/import/purchase_rows.hpp"

#include <gtest/gtest.h>

namespace rv::app {
namespace {

using Cells = std::vector<std::string>;

// The numbers are zero-based cell positions in a row. Salt is mapped although a purchase row has
// no field for it, so its cell leaves no trace in the result.
const std::vector<ColumnMap> kColumns{
    {ColumnField::Name, 0},     {ColumnField::Qty, 1},      {ColumnField::Free, 2},
    {ColumnField::Cost, 3},     {ColumnField::Mrp, 4},      {ColumnField::Discount, 5},
    {ColumnField::Gst, 6},      {ColumnField::Expiry, 7},   {ColumnField::Batch, 8},
    {ColumnField::Manufacturer, 9}, {ColumnField::Barcode, 10}, {ColumnField::Salt, 11}};

// Gives the message of a refused read, or a marker text when the read succeeded, so an unexpected
// success shows up as a plain string mismatch. EXPECT is used because gtest's ASSERT macros cannot
// be used in a function that returns a value.
std::string refusal(const AppResult<PurchaseFileRows>& result) {
  if (result) return "<accepted>";
  EXPECT_EQ(result.error().kind, ErrorKind::Validation);
  return result.error().message;
}

TEST(CheckPurchaseColumns, NameAndQuantityEachFromOneColumn) {
  EXPECT_TRUE(check_purchase_columns(kColumns));
  // One column under two fields is allowed.
  EXPECT_TRUE(check_purchase_columns({{ColumnField::Name, 0}, {ColumnField::Qty, 0}}));
  EXPECT_EQ(check_purchase_columns({{ColumnField::Qty, 1}}).error().message,
            "Choose at least the item name and quantity columns");
  EXPECT_EQ(check_purchase_columns({{ColumnField::Name, 0}, {ColumnField::Mrp, 1}}).error().message,
            "Choose at least the item name and quantity columns");
  // Name and quantity are both mapped here, so the first check passes and the doubled Mrp is what
  // refuses.
  EXPECT_EQ(check_purchase_columns({{ColumnField::Name, 0}, {ColumnField::Qty, 1},
                                    {ColumnField::Mrp, 2}, {ColumnField::Mrp, 3}})
                .error()
                .message,
            "Each field can come from one column only");
}

TEST(ReadPurchaseRows, ItemRowsBecomeLines) {
  const std::vector<SheetRow> rows{
      {1, {"Sri Balaji Pharma"}},
      {2, {"Item", "Qty"}},
      {3, {" Dolo 650 ", "1,200", "2", "Rs. 1,234.50", "₹ 99", "12.5%", "5%", "15/08/2027",
           " b1ß ", "Micro Labs", "8901234567890", "Paracetamol"}},
      {4, {"", "5"}},                   // no item
      {5, {"Crocin", " "}},             // no quantity
      {6, {"Grand Total:", "10"}},
      {7, {"Totalgesic", "1"}},         // begins with "total" too
      {9, {"Pan 40", "2.5", "abc", "12.345", "x", "100.5", "6", "15/08/2027"}},
      {10, {"Zinc", "two"}},            // a short row: the other cells are absent
  };
  auto read = read_purchase_rows(rows, 2, kColumns, DateOrder::Dmy);
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read->skipped, 4u);
  // ASSERT rather than EXPECT, because the indexing below needs all three lines to exist.
  ASSERT_EQ(read->lines.size(), 3u);

  const PurchaseFileRow& dolo = read->lines[0];
  EXPECT_EQ(dolo.line, 3u);
  EXPECT_EQ(dolo.item, "Dolo 650");
  EXPECT_EQ(dolo.qty, 1200);
  EXPECT_EQ(dolo.free, 2);
  // Money is held in paise: "Rs. 1,234.50" loses its prefix and comma and becomes 1234.50 × 100 =
  // 123450.
  EXPECT_EQ(dolo.rate, 123450);
  EXPECT_EQ(dolo.mrp, 9900);
  // Basis points are hundredths of a percent, so 12.5% becomes 1250.
  EXPECT_EQ(dolo.discount_bp, 1250u);
  EXPECT_EQ(dolo.gst_bp, 500u);
  EXPECT_EQ(dolo.expiry, "2027-08-15");
  EXPECT_EQ(dolo.batch_no, "B1SS");  // full upper case
  EXPECT_EQ(dolo.manufacturer, "Micro Labs");
  EXPECT_EQ(dolo.barcode, "8901234567890");
  EXPECT_TRUE(dolo.problems.empty());

  const PurchaseFileRow& pan = read->lines[1];
  EXPECT_EQ(pan.line, 9u);
  EXPECT_EQ(pan.qty, std::nullopt);
  EXPECT_EQ(pan.free, std::nullopt);
  EXPECT_EQ(pan.rate, std::nullopt);
  EXPECT_EQ(pan.expiry, "2027-08-15");
  EXPECT_EQ(pan.batch_no, "");
  // Compared as a whole list, so the order counts too. The second message comes from the free
  // cell, whose text also says "Quantity". The expiry adds nothing because it reads well.
  EXPECT_EQ(pan.problems, (Problems{
                              "Quantity “2.5” isn't a whole number of packs",
                              "Quantity “abc” is not a number",
                              "Rate: “12.345” has more than 2 decimal places",
                              "MRP: “x” is not an amount",
                              "Discount “100.5” isn't a percentage",
                              "GST 6% looks like the CGST or SGST half — map the full GST rate",
                          }));

  // A row with one cell error is still a line, and the cells it lacks add no problems of their
  // own.
  EXPECT_EQ(read->lines[2].problems, Problems{"Quantity “two” is not a number"});
  EXPECT_EQ(read->lines[2].free, std::nullopt);

  // Under mdy the same expiry is no date.
  auto mdy = read_purchase_rows(rows, 2, kColumns, DateOrder::Mdy);
  // Month first makes 15 the month, which does not exist, so the value stays empty and the line is
  // kept with a problem.
  EXPECT_EQ(mdy->lines[0].expiry, std::nullopt);
  EXPECT_EQ(mdy->lines[0].problems, Problems{"Expiry “15/08/2027” is not a date"});
}

// Walks the limit from both sides: exactly 300 items pass, a total row changes nothing, and one
// more item refuses. The last call sets the header line to 500, beyond the highest row line of
// 401, so even a full list leaves no items.
TEST(ReadPurchaseRows, ThreeHundredLinesAtMostAndOneAtLeast) {
  std::vector<SheetRow> rows{{1, {"Item", "Qty"}}};
  for (std::uint32_t i = 0; i < 300; ++i) rows.push_back({i + 2, {"Item " + std::to_string(i), "1"}});
  const std::vector<ColumnMap> columns{{ColumnField::Name, 0}, {ColumnField::Qty, 1}};
  EXPECT_EQ(read_purchase_rows(rows, 1, columns, DateOrder::Dmy)->lines.size(), 300u);
  rows.push_back({400, {"Total", "300"}});  // a total does not count
  EXPECT_EQ(read_purchase_rows(rows, 1, columns, DateOrder::Dmy)->lines.size(), 300u);
  rows.push_back({401, {"One more", "1"}});
  EXPECT_EQ(refusal(read_purchase_rows(rows, 1, columns, DateOrder::Dmy)),
            "That file has more than 300 items — a bill this size is likely a stock list. Use "
            "Inventory → Import instead.");

  // Both rows under the header are skipped, one as a total and one for its blank item, which
  // leaves no lines.
  const std::vector<SheetRow> none{{1, {"Item", "Qty"}}, {2, {"Total", "5"}}, {3, {"", "1"}}};
  EXPECT_EQ(refusal(read_purchase_rows(none, 1, columns, DateOrder::Dmy)),
            "No items found below the header line — check the item name and quantity columns");
  // Rows at and above the header are no lines.
  EXPECT_EQ(refusal(read_purchase_rows(rows, 500, columns, DateOrder::Dmy)),
            "No items found below the header line — check the item name and quantity columns");
}

}  // namespace
}  // namespace rv::app
