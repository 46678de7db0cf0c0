/*
 * Checks the exact words a user reads for each refusal, then takes one real file through opening
 * and reading. The refusals are built by hand, so no damaged workbook is needed to reach them. The
 * second test follows the order callers use, handing the opened bytes on to the reader.
 */
#include "app/import/import_file.hpp"

#include <gtest/gtest.h>

#include <string>

#include "sheets/sheet_error.hpp"
#include "test_support/spreadsheet_files.hpp"
#include "test_support/temp_dir.hpp"

namespace rv::app {
namespace {

using sheets::SheetError;
using sheets::SheetErrorKind;

// Whole sentences are compared, so a change of wording has to be made here too. The first size is
// one byte over 12 × 1,048,576 and still prints as 12.0 after rounding to one decimal.
TEST(MapSheetError, EachRefusalIsItsSentence) {
  const struct {
    SheetError error;
    const char* want;
  } cases[] = {
      {SheetError::of(SheetErrorKind::CantOpen),
       "Couldn't open that file. It may have been moved, or is open in another program."},
      {SheetError::of(SheetErrorKind::Empty), "That file is empty"},
      {SheetError::too_large(12'582'913),
       "That file is 12.0 MB; the limit is 12 MB. Export only the item list."},
      {SheetError::too_large(13'000'000),
       "That file is 12.4 MB; the limit is 12 MB. Export only the item list."},
      {SheetError::of(SheetErrorKind::CantRead),
       "Couldn't read that file. Close it in Excel and try again."},
      {SheetError::of(SheetErrorKind::WrongKind), "Choose a .csv, .xlsx or .xls file"},
      {SheetError::bad_record(3, "a quoted field has no closing quote"),
       "Line 3: a quoted field has no closing quote"},
      {SheetError::of(SheetErrorKind::UnreadableWorkbook),
       "That spreadsheet couldn't be read. Save it again from Excel and retry."},
      {SheetError::no_such_sheet("sheet1"), "The sheet “sheet1” isn't in this file"},
      {SheetError::of(SheetErrorKind::NoSheets), "That workbook has no sheets"},
      {SheetError::sheet_unreadable("Bad"), "The sheet “Bad” couldn't be read"},
      {SheetError::of(SheetErrorKind::TooManyRows),
       "That file has more than 20000 rows. Split it into smaller files."},
  };
  for (const auto& c : cases) {
    const AppError mapped = map_sheet_error(c.error);
    EXPECT_EQ(mapped.kind, ErrorKind::Validation) << c.want;
    EXPECT_EQ(mapped.message, c.want);
  }
}

TEST(ImportFile, ReadsThroughTheSheetReadersWithTheUsersSentences) {
  rv::testing::TempDir dir;
  const auto path = dir.path() / "list.csv";
  // The folder exists but the file isn't written yet, so the same path fails here and opens below.
  EXPECT_EQ(open_import_file(path.string()).error().message,
            "Couldn't open that file. It may have been moved, or is open in another program.");
  rv::testing::write_bytes(path, rv::testing::as_bytes("Item,Qty\nDolo,10\n"));
  const auto bytes = open_import_file(path.string());
  // Stops the test on failure, because the next lines dereference the result.
  ASSERT_TRUE(bytes);
  const auto table = read_table_file(path.string(), *bytes, std::nullopt);
  ASSERT_TRUE(table);
  // The title line counts as a row; telling titles from data comes later.
  EXPECT_EQ(table->rows.size(), 2u);
  // These bytes were read without error above, so only the name can cause the refusal.
  EXPECT_EQ(read_table_file("bill.pdf", *bytes, std::nullopt).error().message,
            "Choose a .csv, .xlsx or .xls file");
}

}  // namespace
}  // namespace rv::app
