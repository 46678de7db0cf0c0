// The previews' answers: the file's fields at the top level beside the preview's own, in a
// fixed order, nulls and escapes as the front end reads them.
#include <gtest/gtest.h>

#include "app/import/stock_import.hpp"

namespace rv::app {
namespace {

// Sample data shared by both previews, with an empty title, a quote that needs escaping and a row
// shorter than the header.
TablePreview table_of_two_rows() {
  TablePreview table;
  table.file_name = "stock.csv";
  table.file_sha256 = "ab12";
  table.sheets = {"Items", "Notes"};
  table.sheet = "Items";
  // The largest unsigned 32-bit value, which a signed 32-bit writer would print as negative.
  table.header_line = 4294967295u;
  table.headers = {"Item", "", "Qty"};
  // The line numbers 5 and 6 don't appear in the answer, and the one-cell row goes out as it is,
  // without padding to three.
  table.sample = {{5, {"Dolo", "", "\"x\""}}, {6, {"a"}}};
  table.data_rows = 2;
  return table;
}

// Holds the opening brace and ends in a comma, so each test adds only its preview's own fields and
// the closing brace.
constexpr std::string_view kTableFields =
    R"({"file_name":"stock.csv","file_sha256":"ab12","sheets":["Items","Notes"],"sheet":"Items",)"
    R"("header_line":4294967295,"headers":["Item","","Qty"],"sample":[["Dolo","","\"x\""],["a"]],)"
    R"("data_rows":2,)";

TEST(PreviewWire, AStockListPreviewAnswersTheFileThenItsChoices) {
  ImportPreview preview;
  preview.table = table_of_two_rows();
  // Deliberately out of order: the answer must list the columns as they stand here, by neither
  // field nor position.
  preview.columns = {{ColumnField::Cost, 5}, {ColumnField::Name, 0}};
  preview.date_order = DateOrder::Mdy;
  std::string out;
  wire::write_result(out, preview);
  EXPECT_EQ(out, std::string(kTableFields) +
                     R"("columns":[{"field":"cost","column":5},{"field":"name","column":0}],"remembered":null,)"
                     R"("date_order":"mdy","qty_in_units":false,"default_gst_bp":null,"default_hsn":"",)"
                     R"("already_imported":null})");

  // The same preview is changed and written again, so what isn't touched, such as the date order,
  // must come out as before.
  preview.columns.clear();
  preview.remembered = "Marg";
  preview.qty_in_units = true;
  preview.default_gst_bp = 1200;
  preview.default_hsn = "3004";
  storage::ImportRecord earlier;
  earlier.file_name = "stock.csv";
  earlier.rows = 2;
  earlier.undone_at = 1765000000000;
  preview.already_imported = earlier;
  out.clear();
  wire::write_result(out, preview);
  // Only the part after the shared fields is compared, as the first half has checked those.
  EXPECT_EQ(out.substr(kTableFields.size()),
            R"("columns":[],"remembered":"Marg","date_order":"mdy","qty_in_units":true,"default_gst_bp":1200,)"
            R"("default_hsn":"3004","already_imported":{"id":"00000000-0000-0000-0000-000000000000","at":0,)"
            R"("by_name":null,"file_name":"stock.csv","source":"","rows":2,"new_medicines":0,"batches":0,)"
            R"("units":0,"undone_at":1765000000000}})");
}

// Here "remembered" is true or false, while the stock list's preview answers a name or null under
// the same key.
TEST(PreviewWire, ASuppliersBillPreviewAnswersTheFileThenItsColumns) {
  PurchaseFilePreview preview;
  preview.table = table_of_two_rows();
  preview.columns = {{ColumnField::Qty, 2}};
  preview.date_order = DateOrder::Ymd;
  preview.remembered = true;
  std::string out;
  wire::write_result(out, preview);
  EXPECT_EQ(out, std::string(kTableFields) +
                     R"("columns":[{"field":"qty","column":2}],"date_order":"ymd","remembered":true})");
}

}  // namespace
}  // namespace rv::app
