#include "sheets/table_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "sheets/sheet_error_print.hpp"
#include "sheets/table_readers.hpp"
#include "test_support/spreadsheet_files.hpp"
#include "test_support/temp_dir.hpp"

namespace rv::sheets {
namespace {

using rv::testing::as_bytes;
using rv::testing::Bytes;
using rv::testing::write_bytes;

const SheetError kCantOpen = SheetError::of(SheetErrorKind::CantOpen);
const SheetError kWrongKind = SheetError::of(SheetErrorKind::WrongKind);

template <class T>
SheetError rejection(const SheetResult<T>& result) {
  EXPECT_FALSE(result) << "accepted";
  return result ? SheetError{} : result.error();
}

// The rows of a text file as (line, cells).
std::vector<SheetRow> text_rows(std::string_view text, std::string_view name = "list.csv") {
  auto table = read_table_file(name, as_bytes(text), std::nullopt);
  EXPECT_TRUE(table) << (table ? "" : ::testing::PrintToString(table.error()));
  if (!table) return {};
  EXPECT_TRUE(table->sheets.empty());
  EXPECT_EQ(table->sheet, "");
  return table->rows;
}

TEST(OpenImportFile, RefusesWhatCannotBeRead) {
  rv::testing::TempDir dir;
  EXPECT_EQ(rejection(open_table_file((dir.path() / "missing.csv").string())), kCantOpen);
  EXPECT_EQ(rejection(open_table_file(dir.path().string())), kCantOpen);  // a folder
  const auto fifo = dir.path() / "pipe.csv";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(rejection(open_table_file(fifo.string())), kCantOpen);  // answers, never waits
  write_bytes(dir.path() / "empty.csv", {});
  EXPECT_EQ(rejection(open_table_file((dir.path() / "empty.csv").string())),
            SheetError::of(SheetErrorKind::Empty));
}

TEST(OpenImportFile, TwelveMegabytesIsTheLimit) {
  rv::testing::TempDir dir;
  const auto path = dir.path() / "big.csv";
  write_bytes(path, Bytes(kMaxFileBytes, 'a'));
  auto read = open_table_file(path.string());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->size(), kMaxFileBytes);

  write_bytes(path, Bytes(kMaxFileBytes + 1, 'a'));
  EXPECT_EQ(rejection(open_table_file(path.string())), SheetError::too_large(kMaxFileBytes + 1));
  write_bytes(path, Bytes(13'000'000, 'a'));
  EXPECT_EQ(rejection(open_table_file(path.string())), SheetError::too_large(13'000'000));

  // Read through a link like the file itself.
  write_bytes(path, as_bytes("a,b\n"));
  std::filesystem::create_symlink(path, dir.path() / "link.csv");
  EXPECT_EQ(open_table_file((dir.path() / "link.csv").string()).value_or(Bytes{}),
            as_bytes("a,b\n"));
}

TEST(ReadTableFile, TheExtensionChoosesTextOrWorkbook) {
  EXPECT_EQ(text_rows("a,b\n", "/x/LIST.CSV").size(), 1u);
  EXPECT_EQ(text_rows("a|b\n", "stock.TxT").size(), 1u);
  const struct {
    const char* path;
  } refused[] = {{"bill.pdf"}, {"bill"}, {".csv"}, {"/x/.csv"}, {"/x.csv/bill"}, {"/x/.."},
                 {"bill.\xff"}};
  for (const auto& c : refused) {
    EXPECT_EQ(rejection(read_table_file(c.path, as_bytes("a,b"), std::nullopt)), kWrongKind) << c.path;
  }
  // A workbook extension on text is no workbook.
  EXPECT_EQ(rejection(read_table_file("bill.xlsx", as_bytes("a,b\n"), std::nullopt)),
            SheetError::of(SheetErrorKind::UnreadableWorkbook));
}

TEST(ReadTextRows, DecodingAndTrimming) {
  const auto bom = text_rows("\xEF\xBB\xBFItem,Qty\nCaf\xC3\xA9,2\n");
  ASSERT_EQ(bom.size(), 2u);
  EXPECT_EQ(bom[0].cells[0], "Item");
  EXPECT_EQ(bom[1].cells[0], "Café");
  const auto latin1 = text_rows("Caf\xE9,2\n");  // not UTF-8: ISO-8859-1
  ASSERT_EQ(latin1.size(), 1u);
  EXPECT_EQ(latin1[0].cells[0], "Café");
  const auto trimmed = text_rows(" a ,\u00A0b\u3000\t,  \n");
  ASSERT_EQ(trimmed.size(), 1u);
  EXPECT_EQ(trimmed[0].cells, (std::vector<std::string>{"a", "b", ""}));
}

TEST(ChooseSeparator, Table) {
  const struct {
    const char* text;
    char want;
  } cases[] = {
      {"a;b;c\n", ';'},
      {"a,b;c\n", ';'},             // a tie goes to the later candidate
      {"a,b,c\td\te\n", '\t'},      // two commas, two tabs
      {"a,b,c,d\te\tf\n", ','},     // three commas, two tabs
      {"a|b|c\n", '|'},
      {"single\n", '|'},            // none of the four
      {"", '|'},
      {"\n  \n\t\na;b\n", ';'},     // blank lines do not count
      {"\"a,b,c\";d\n", ','},       // quoted parts count too
      {"a;b\rc,d,e,f\r", ';'},      // a lone CR ends the first line
      // A title line without any of the four, then the table: the table's line decides.
      {"STOCK STATEMENT AS ON 31-03-2025\n\nItem,Qty,MRP\n", ','},
      {"ABC PHARMA\r\nStock list\r\nItem\tQty\r\n", '\t'},
      {"Dolo 650\nCrocin 500\n", '|'},
  };
  for (const auto& c : cases) EXPECT_EQ(choose_separator(c.text), c.want) << c.text;
}

TEST(ReadTextRows, RecordsAndTheirLines) {
  // Blank rows and rows of separators are left out; the next row keeps its true line.
  auto rows = text_rows("\n\nItem;Qty\n;;\n   \nDolo;10\n");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].line, 3u);
  EXPECT_EQ(rows[1].line, 6u);

  // A quoted field may hold the separator, a line break and doubled quotes.
  rows = text_rows("Item,Note\r\n\"Dolo, 650\",\"two\r\nlines \"\"x\"\"\"\r\nCrocin,ok\r\n");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].cells, (std::vector<std::string>{"Dolo, 650", "two\r\nlines \"x\""}));
  EXPECT_EQ(rows[1].line, 2u);
  EXPECT_EQ(rows[2].line, 4u);  // the record after it reports the line it begins on

  // Rows keep their own lengths; text after a closing quote is data.
  rows = text_rows("a,b,c\nd\n\"e\"f,g\n");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].cells.size(), 3u);
  EXPECT_EQ(rows[1].cells.size(), 1u);
  EXPECT_EQ(rows[2].cells, (std::vector<std::string>{"ef", "g"}));

  // A single column without any separator: each line one cell.
  rows = text_rows("Dolo 650\nCrocin 500 mg\n");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].cells, (std::vector<std::string>{"Crocin 500 mg"}));

  // A title line above the table stays one cell; the header and rows split.
  rows = text_rows("STOCK STATEMENT AS ON 31-03-2025\n\nItem,Qty\nDolo 650,10\n");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].cells, (std::vector<std::string>{"STOCK STATEMENT AS ON 31-03-2025"}));
  EXPECT_EQ(rows[1].line, 3u);
  EXPECT_EQ(rows[1].cells, (std::vector<std::string>{"Item", "Qty"}));
  EXPECT_EQ(rows[2].cells, (std::vector<std::string>{"Dolo 650", "10"}));
}

TEST(ReadTextRows, ALoneCarriageReturnEndsALine) {
  const auto rows = text_rows("Item,Qty\rDolo,10\r\rCrocin,5\r");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].line, 1u);
  EXPECT_EQ(rows[1].line, 2u);
  EXPECT_EQ(rows[2].line, 4u);
  EXPECT_EQ(rows[2].cells, (std::vector<std::string>{"Crocin", "5"}));
}

TEST(ReadTextRows, AnUnclosedQuoteIsRefusedWithItsRecord) {
  EXPECT_EQ(rejection(read_table_file("a.csv", as_bytes("a,b\n\n;;\n\"open,c\nd\n"), std::nullopt)),
            SheetError::bad_record(3, "a quoted field has no closing quote"));
}

TEST(ReadTextRows, TwentyThousandFiftyRowsAtMost) {
  std::string text;
  for (int i = 0; i < 20'050; ++i) text += "item,1\n\n";  // empty rows are harmless
  EXPECT_EQ(text_rows(text).size(), 20'050u);
  text += "one more,1\n";
  EXPECT_EQ(rejection(read_table_file("a.csv", as_bytes(text), std::nullopt)),
            SheetError::of(SheetErrorKind::TooManyRows));
}
}  // namespace
}  // namespace rv::sheets
