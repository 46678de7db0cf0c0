// The workbook half of read_table_file, over files each test makes with the writers of
// test_support/spreadsheet_files.hpp (and libxlsxwriter for a real writer's xlsx).
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <cstring>
#include <string>

#include "app/import/import_file.hpp"
#include "app/import/zip_archive.hpp"
#include "test_support/spreadsheet_files.hpp"
#include "test_support/temp_dir.hpp"

namespace rv::app {
namespace {

using rv::testing::Bytes;
using Cells = std::vector<std::string>;

// Expected when the file as a whole is refused: no usable workbook inside the zip, a DOCTYPE in
// the workbook part, or a table that would be padded out too far. A failure confined to one sheet
// names that sheet instead.
constexpr const char* kUnreadable =
    "That spreadsheet couldn't be read. Save it again from Excel and retry.";

// The ods, xlsb and xls tests mostly keep the default name too, so the format has to be told from
// the bytes. With no sheet given, the reader chooses one itself.
AppResult<SheetTable> read(const Bytes& bytes, std::optional<std::string> sheet = std::nullopt,
                           std::string_view name = "book.xlsx") {
  return read_table_file(name, bytes, sheet);
}

// EXPECT, unlike ASSERT, may be used in a function that returns a value: a failed read is recorded
// with its message and the caller goes on with an empty table.
SheetTable read_ok(const Bytes& bytes, std::optional<std::string> sheet = std::nullopt) {
  auto table = read(bytes, std::move(sheet));
  EXPECT_TRUE(table) << (table ? "" : table.error().message);
  return table ? std::move(*table) : SheetTable{};
}

// An accepted file gives a text that no expected message equals, so the caller's comparison fails
// and shows what happened. Every refusal must also be a Validation error, whatever its message.
std::string refusal(const AppResult<SheetTable>& result) {
  if (result) return "<accepted>";
  EXPECT_EQ(result.error().kind, ErrorKind::Validation);
  return result.error().message;
}

// The attributes are pasted in as they come, so they must bring their own leading space ("
// t=\"s\""). The inside is raw XML and isn't escaped.
std::string cell(std::string_view ref, std::string_view inside, std::string_view attributes = "") {
  return "<c r=\"" + std::string(ref) + "\"" + std::string(attributes) + ">" + std::string(inside) +
         "</c>";
}
// The row number counts from 1 and isn't checked against the references inside the cells; the
// caller keeps the two in step.
std::string row_xml(int n, const std::string& cells) {
  return "<row r=\"" + std::to_string(n) + "\">" + cells + "</row>";
}

// ---- xlsx ------------------------------------------------------------------------------------

TEST(XlsxWorkbook, ARealWritersFileFromItsSecondSheet) {
  // libxlsxwriter writes to a path, so the workbook goes through the disk. The directory has to
  // live until the last read_bytes below.
  rv::testing::TempDir dir;
  const auto path = dir.path() / "bill.xlsx";
  lxw_workbook* book = workbook_new(path.c_str());
  lxw_worksheet* title = workbook_add_worksheet(book, "Title");
  worksheet_write_string(title, 0, 0, "Sri Balaji Pharma", nullptr);  // one row: passed over
  lxw_worksheet* items = workbook_add_worksheet(book, "Items");
  lxw_format* date = workbook_add_format(book);
  // An xlsx stores a date as a plain serial number; only this format on the cell tells the reader
  // to give "2025-03-31" and not a number.
  format_set_num_format(date, "dd/mm/yyyy");
  // The writer counts rows and columns from 0, so (1, 2) is C2, while the table's line numbers
  // count from 1. The spaces around the word must be trimmed away.
  worksheet_write_string(items, 1, 2, "  Item  ", nullptr);  // data begins in column C, row 2
  worksheet_write_string(items, 1, 3, "Qty", nullptr);
  worksheet_write_string(items, 1, 4, "Expiry", nullptr);
  worksheet_write_string(items, 1, 5, "Free", nullptr);
  worksheet_write_string(items, 2, 2, "Dolo 650", nullptr);
  worksheet_write_number(items, 2, 3, 2500.0, nullptr);
  lxw_datetime expiry{2025, 3, 31, 0, 0, 0};
  worksheet_write_datetime(items, 2, 4, &expiry, date);
  worksheet_write_boolean(items, 2, 5, 1, nullptr);
  worksheet_write_number(items, 4, 3, 12.75, nullptr);  // row 4 is empty and left out
  worksheet_write_number(items, 4, 4, -3.0, nullptr);
  // A time without a day is a serial below 1 (10:30 is 10.5 / 24 = 0.4375). Even in a date format
  // it names no date, so the cell is expected empty.
  lxw_datetime time_only{0, 0, 0, 10, 30, 0};
  worksheet_write_datetime(items, 4, 5, &time_only, date);
  // The formula is stored with its result, 2, and that stored result is what the reader must give;
  // nothing is calculated on reading.
  worksheet_write_formula_num(items, 4, 2, "=1+1", nullptr, 2);
  // The file is written only on closing, so nothing can be read back before this line.
  ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);

  const SheetTable table = read_ok(rv::testing::read_bytes(path));
  EXPECT_EQ(table.sheets, (Cells{"Title", "Items"}));
  EXPECT_EQ(table.sheet, "Items");
  ASSERT_EQ(table.rows.size(), 3u);
  EXPECT_EQ(table.rows[0].line, 2u);
  EXPECT_EQ(table.rows[0].cells, (Cells{"Item", "Qty", "Expiry", "Free"}));
  EXPECT_EQ(table.rows[1].line, 3u);
  EXPECT_EQ(table.rows[1].cells, (Cells{"Dolo 650", "2500", "2025-03-31", "true"}));
  EXPECT_EQ(table.rows[2].line, 5u);
  EXPECT_EQ(table.rows[2].cells, (Cells{"2", "12.75", "-3", ""}));

  // Asked for by name, a sheet with a single row is read, though the automatic choice passed it
  // over.
  EXPECT_EQ(read_ok(rv::testing::read_bytes(path), "Title").rows.size(), 1u);
  // Sheet names are matched with their case: "items" doesn't find "Items".
  EXPECT_EQ(refusal(read(rv::testing::read_bytes(path), "items")),
            "The sheet “items” isn't in this file");
}

TEST(XlsxWorkbook, CellKindsAndTheDateSystem) {
  // A cell's s attribute is an index into these formats. The serials under s="1" and s="2" are
  // expected back as dates.
  rv::testing::XlsxParts parts;
  parts.styles = rv::testing::xlsx_styles();
  // A t="s" cell holds an index into this list: A1's 0 stands for the padded "Paracetamol", which
  // comes out trimmed.
  parts.shared_strings = {"  Paracetamol  ", "Qty"};
  // The inline string joins its plain text and its rich run, "In" + "line", and leaves out the
  // phonetic text in rPh. B2 lies 43 seconds before midnight (0.0005 of a day), near enough to
  // count as the next day. I2 has a style but no value.
  parts.sheets.push_back(
      {"Sheet1",
       row_xml(1, cell("A1", "<v>0</v>", " t=\"s\"") + cell("B1", "<v>1</v>", " t=\"s\"") +
                  cell("C1", "<is><t>In</t><r><t>line</t></r><rPh><t>x</t></rPh></is>",
                       " t=\"inlineStr\"")) +
           row_xml(2, cell("A2", "<v>45747</v>", " s=\"1\"") +
                      cell("B2", "<v>45747.9995</v>", " s=\"2\"") +
                      cell("C2", "<v>0.5</v>", " s=\"1\"") + cell("D2", "<v>#N/A</v>", " t=\"e\"") +
                      cell("E2", "<v>2027-08-15T10:00:00</v>", " t=\"d\"") +
                      cell("F2", "<v>0.1</v>") + cell("G2", "<v>1E+15</v>") +
                      cell("H2", "<v>0</v>", " t=\"b\"") + cell("I2", "", " s=\"3\"")) +
           // Rows and cells without references follow their neighbours.
           "<row><c><v>7</v></c><c t=\"str\"><f>A3</f><v> x </v></c></row>"});
  SheetTable table = read_ok(rv::testing::make_xlsx(parts));
  ASSERT_EQ(table.rows.size(), 3u);
  // Eight cells are A to H: I2, styled but empty, doesn't widen the table. Shorter rows are padded
  // to the full width.
  EXPECT_EQ(table.rows[0].cells, (Cells{"Paracetamol", "Qty", "Inline", "", "", "", "", ""}));
  // The 0.5 in a date format and the #N/A both read as empty, the ISO date loses its time, and
  // 1E+15 is spelled out in digits.
  EXPECT_EQ(table.rows[1].cells, (Cells{"2025-03-31", "2025-04-01", "", "", "2027-08-15", "0.1",
                                        "1000000000000000", "false"}));
  EXPECT_EQ(table.rows[2].line, 3u);
  EXPECT_EQ(table.rows[2].cells, (Cells{"7", "x", "", "", "", "", "", ""}));

  // In the 1904 date system the same serial is four years and a day later.
  parts.date1904 = true;
  table = read_ok(rv::testing::make_xlsx(parts));
  // The two systems start 1462 days apart, which takes serial 45747 from 2025-03-31 to 2029-04-01.
  EXPECT_EQ(table.rows[1].cells[0], "2029-04-01");
  EXPECT_EQ(table.rows[1].cells[2], "");  // a time of day stays empty
}

TEST(XlsxWorkbook, AValueInColumnXfdWidensOnlyWhileItFits) {
  rv::testing::XlsxParts parts;
  // XFD is the last column a sheet can have, the 16384th. Two rows of that width make 32,768
  // cells, which are still padded out.
  std::string data = row_xml(1, cell("A1", "<v>1</v>") + cell("XFD1", "<v>2</v>"));
  data += row_xml(2, cell("A2", "<v>3</v>"));
  parts.sheets.push_back({"S", data});
  const SheetTable table = read_ok(rv::testing::make_xlsx(parts));
  ASSERT_EQ(table.rows.size(), 2u);
  EXPECT_EQ(table.rows[0].cells.size(), 16384u);
  EXPECT_EQ(table.rows[0].cells.back(), "2");

  // Three hundred rows that wide are refused instead of padded out.
  for (int r = 3; r <= 300; ++r) data += row_xml(r, cell("A" + std::to_string(r), "<v>1</v>"));
  // The 298 added rows hold one short value each, so the file stays small. It is the padding to
  // 300 × 16384, nearly five million cells, that must be refused.
  parts.sheets[0].sheet_data = data;
  EXPECT_EQ(refusal(read(rv::testing::make_xlsx(parts))), kUnreadable);
}

TEST(XlsxWorkbook, DoctypesAndBrokenPartsAreRefused) {
  rv::testing::XlsxParts parts;
  // Both sheets have two rows, enough to be chosen, so only the "oops" where a number belongs sets
  // them apart.
  parts.sheets.push_back({"Good", row_xml(1, cell("A1", "<v>1</v>")) + row_xml(2, cell("A2", "<v>2</v>"))});
  parts.sheets.push_back(
      {"Bad", row_xml(1, cell("A1", "<v>1</v>")) + row_xml(2, cell("A2", "<v>oops</v>"))});
  Bytes bytes = rv::testing::make_xlsx(parts);
  // A broken sheet doesn't spoil the file: its own name is in the message, and the sheet beside it
  // still reads.
  EXPECT_EQ(refusal(read(bytes, "Bad")), "The sheet “Bad” couldn't be read");
  EXPECT_EQ(read_ok(bytes, "Good").rows.size(), 2u);

  // An unreadable first sheet is passed over when the sheet is chosen for the user.
  std::swap(parts.sheets[0], parts.sheets[1]);
  EXPECT_EQ(read_ok(rv::testing::make_xlsx(parts)).sheet, "Good");
  // With no other sheet to take, the first sheet is chosen and its failure reported.
  parts.sheets.pop_back();
  EXPECT_EQ(refusal(read(rv::testing::make_xlsx(parts))), "The sheet “Bad” couldn't be read");

  // The entity b would expand to only 40 characters (4 × 10), so the case turns on the declaration
  // being there and not on a huge expansion.
  const std::string laughs =
      R"(<?xml version="1.0"?><!DOCTYPE w [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;">]>)"
      R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheets/>&b;</workbook>)";
  EXPECT_EQ(refusal(read(rv::testing::make_zip({{"xl/workbook.xml", laughs}}))), kUnreadable);
  // A sound zip without a workbook part, then bytes that begin like a zip but hold no archive:
  // both get the same message as the DOCTYPE.
  EXPECT_EQ(refusal(read(rv::testing::make_zip({{"readme.txt", "hello"}}))), kUnreadable);
  EXPECT_EQ(refusal(read(rv::testing::as_bytes("PK\x03\x04 broken"))), kUnreadable);
}

TEST(XlsxWorkbook, SheetChoice) {
  rv::testing::XlsxParts parts;
  // The automatic choice wants a sheet with at least two rows. Neither an empty sheet nor one with
  // a single row qualifies, wherever that row stands.
  parts.sheets.push_back({"Empty", ""});
  parts.sheets.push_back({"One row", row_xml(3, cell("A3", "<v>1</v>") + cell("B3", "<v>2</v>"))});
  EXPECT_EQ(read_ok(rv::testing::make_xlsx(parts)).sheet, "Empty");  // none qualifies: the first
  EXPECT_TRUE(read_ok(rv::testing::make_xlsx(parts)).rows.empty());
  parts.sheets.push_back(
      {"Table", row_xml(1, cell("A1", "<v>1</v>")) + row_xml(2, cell("A2", "<v>2</v>"))});
  // The third sheet is now taken over the first, as the only one with two rows.
  EXPECT_EQ(read_ok(rv::testing::make_xlsx(parts)).sheet, "Table");
  parts.sheets.clear();
  EXPECT_EQ(refusal(read(rv::testing::make_xlsx(parts))), "That workbook has no sheets");
  // With a name given, the missing sheet is reported, even though the workbook has none at all.
  EXPECT_EQ(refusal(read(rv::testing::make_xlsx(parts), "Sheet1")),
            "The sheet “Sheet1” isn't in this file");
}

// ---- ods -------------------------------------------------------------------------------------

std::string ods_cell(std::string_view attributes, std::string_view inside = "") {
  // The space before the attributes is added here, so callers pass them without one, unlike with
  // cell().
  return "<table:table-cell " + std::string(attributes) + ">" + std::string(inside) +
         "</table:table-cell>";
}

TEST(OdsWorkbook, CellKindsAndRepeats) {
  // The annotation's text must stay out of the cell, text:s stands for two spaces, and the second
  // paragraph follows after a line break. The error type beats the 0 stored beside it. The long
  // repeats of empty cells and rows, as a spreadsheet writes to fill up its sheet, must add
  // neither columns nor rows.
  const std::string rows =
      "<table:table-row>" +
      ods_cell("table:number-columns-repeated=\"2\"") +  // empty cells: the area starts at C
      ods_cell("office:value-type=\"string\"",
               "<office:annotation><text:p>note</text:p></office:annotation>"
               "<text:p>Dolo<text:s text:c=\"2\"/>650</text:p><text:p>Tab</text:p>") +
      ods_cell("office:value-type=\"float\" office:value=\"2500\"") +
      ods_cell("office:value-type=\"percentage\" office:value=\"0.125\"") +
      ods_cell("office:value-type=\"date\" office:date-value=\"2025-03-31T00:00:00\"") +
      ods_cell("office:value-type=\"time\" office:time-value=\"PT10H30M00S\"") +
      ods_cell("office:value-type=\"boolean\" office:boolean-value=\"true\"") +
      ods_cell("office:value-type=\"float\" office:value=\"0\" calcext:value-type=\"error\"",
               "<text:p>#DIV/0!</text:p>") +
      ods_cell("table:number-columns-repeated=\"1000\"") +
      "</table:table-row>"
      // A value repeated over columns and a row repeated three times.
      "<table:table-row table:number-rows-repeated=\"3\">" +
      ods_cell("table:number-columns-repeated=\"2\"") +
      ods_cell("office:value-type=\"string\" table:number-columns-repeated=\"2\"",
               "<text:p>x</text:p>") +
      "</table:table-row>"
      "<table:table-row table:number-rows-repeated=\"1048570\">" +
      ods_cell("table:number-columns-repeated=\"16384\"") + "</table:table-row>";
  const SheetTable table = read_ok(rv::testing::make_ods({{"Stock", rows}}));
  EXPECT_EQ(table.sheets, (Cells{"Stock"}));
  ASSERT_EQ(table.rows.size(), 4u);
  // Seven cells, C to I: the two empty columns in front and the thousand behind are dropped. A
  // time keeps its ISO text here, where xlsx gives an empty cell.
  EXPECT_EQ(table.rows[0].cells,
            (Cells{"Dolo  650\nTab", "2500", "0.125", "2025-03-31", "PT10H30M00S", "true", ""}));
  for (std::uint32_t i = 1; i <= 3; ++i) {
    EXPECT_EQ(table.rows[i].line, i + 1);
    EXPECT_EQ(table.rows[i].cells, (Cells{"x", "x", "", "", "", "", ""}));
  }
}

TEST(OdsWorkbook, SheetChoiceAndTheRowLimit) {
  const std::string one_row = "<table:table-row>" +
                              ods_cell("office:value-type=\"string\"", "<text:p>Title</text:p>") +
                              "</table:table-row>";
  // One element stands for 20,050 rows, so rows and line numbers must follow the repeat count and
  // not the number of elements.
  const std::string many = "<table:table-row table:number-rows-repeated=\"20050\">" +
                           ods_cell("office:value-type=\"string\"", "<text:p>item</text:p>") +
                           "</table:table-row>";
  // "Cover" has a single row, so the choice falls on "List".
  SheetTable table = read_ok(rv::testing::make_ods({{"Cover", one_row}, {"List", many}}));
  EXPECT_EQ(table.sheets, (Cells{"Cover", "List"}));
  EXPECT_EQ(table.sheet, "List");
  EXPECT_EQ(table.rows.size(), 20'050u);
  EXPECT_EQ(table.rows.back().line, 20'050u);

  const std::string too_many = "<table:table-row table:number-rows-repeated=\"1000000\">" +
                               ods_cell("office:value-type=\"string\"", "<text:p>item</text:p>") +
                               "</table:table-row>";
  // A million rows from one short element: the row limit has to be applied to the repeated count.
  EXPECT_EQ(refusal(read(rv::testing::make_ods({{"List", too_many}}), std::nullopt, "s.ods")),
            "That file has more than 20000 rows. Split it into smaller files.");
  // A value repeated over every column of many rows is refused, never spelled out.
  const std::string wide =
      "<table:table-row table:number-rows-repeated=\"1000\">" +
      ods_cell("office:value-type=\"string\" table:number-columns-repeated=\"16384\"",
               "<text:p>x</text:p>") +
      "</table:table-row>";
  // 1000 rows are within the row limit, but times 16384 columns they would be over 16 million
  // cells, so it is the width that refuses the file and the message is the general one.
  EXPECT_EQ(refusal(read(rv::testing::make_ods({{"List", wide}}))), kUnreadable);
}

// ---- xlsb ------------------------------------------------------------------------------------

TEST(XlsbWorkbook, RecordsToCells) {
  using R = rv::testing::BinaryRecords;
  R sheet;
  // A row record sets the row for the cells after it, counted from 0. In an RK number bit 1 marks
  // an integer held in the upper 30 bits and bit 0 a division by 100: 12 is stored as 50, and
  // 12.75 as 1275 × 4 + 3 = 5103.
  sheet
      .record(0, R::u32(1) + std::string(8, '\0'))  // row 2
      .record(7, R::cell(1) + R::u32(0))            // shared string
      .record(6, R::cell(2) + R::wide(" Qty "))     // inline text
      .record(0, R::u32(2) + std::string(8, '\0'))
      .record(2, R::cell(1) + R::u32((12 << 2) | 2))                  // RK integer 12
      .record(2, R::cell(2) + R::u32(((1275u << 2) | 2) | 1))         // RK 12.75 (x100)
      .record(5, R::cell(3, 1) + R::f64(45747.0))                     // a date
      .record(4, R::cell(4) + R::u8(1))                               // TRUE
      .record(3, R::cell(5) + R::u8(0x2A))                            // #N/A
      .record(9, R::cell(6) + R::f64(2500.0) + std::string(8, '\0'))  // a formula's number
      .record(1, R::cell(9));                                         // a blank: no value
  const Bytes bytes = rv::testing::make_xlsb({{"Bill", sheet.bytes()}}, {"Item"});
  const SheetTable table = read_ok(bytes);
  EXPECT_EQ(table.sheets, (Cells{"Bill"}));
  ASSERT_EQ(table.rows.size(), 2u);
  EXPECT_EQ(table.rows[0].line, 2u);
  // Columns 1 to 6 give six cells; the blank in column 9 has no value and doesn't widen the table.
  EXPECT_EQ(table.rows[0].cells, (Cells{"Item", "Qty", "", "", "", ""}));
  EXPECT_EQ(table.rows[1].cells, (Cells{"12", "12.75", "2025-03-31", "true", "", "2500"}));

  // The same sheet bytes with only the workbook's 1904 flag set: the date must move while the
  // record stays as it was.
  const SheetTable in_1904 =
      read_ok(rv::testing::make_xlsb({{"Bill", sheet.bytes()}}, {"Item"}, true));
  EXPECT_EQ(in_1904.rows[1].cells[2], "2029-04-01");
}

// ---- xls -------------------------------------------------------------------------------------

TEST(XlsWorkbook, ReadThroughFreexl) {
  using C = rv::testing::XlsCell;
  // Each cell gives row and column from 0, then its value. The trailing 1 on the 45747 cells picks
  // the format that makes them dates.
  const std::vector<rv::testing::XlsSheet> sheets{
      {"Cover", {C{0, 0, std::string("Sri Balaji Pharma")}}},
      {"Items",
       {C{0, 1, std::string("Item")}, C{0, 2, std::string("Qty")}, C{0, 3, std::string("Expiry")},
        C{1, 1, std::string(" Dolo 650 ")}, C{1, 2, 2500.0}, C{1, 3, 45747.0, 1},
        C{2, 1, std::string("Crocin")}, C{2, 2, 12.75}, C{2, 3, 45747.0, 1}, C{3, 1, true},
        C{3, 2, rv::testing::XlsError{}}}}};
  const SheetTable table = read_ok(rv::testing::make_xls(sheets));
  EXPECT_EQ(table.sheets, (Cells{"Cover", "Items"}));
  EXPECT_EQ(table.sheet, "Items");
  ASSERT_EQ(table.rows.size(), 4u);
  EXPECT_EQ(table.rows[3].cells, (Cells{"true", "", ""}));  // #N/A reads as empty, not as 1
  EXPECT_EQ(table.rows[0].cells, (Cells{"Item", "Qty", "Expiry"}));  // the area starts at B
  EXPECT_EQ(table.rows[1].cells, (Cells{"Dolo 650", "2500", "2025-03-31"}));
  EXPECT_EQ(table.rows[2].cells, (Cells{"Crocin", "12.75", "2025-03-31"}));

  // Told from the content: an xls named .xlsx is still read.
  EXPECT_EQ(read_ok(rv::testing::make_xls(sheets)).rows.size(), 4u);
  const SheetTable in_1904 = read_ok(rv::testing::make_xls(sheets, true));
  EXPECT_EQ(in_1904.rows[1].cells[2], "2029-04-01");
}

TEST(ZipArchive, AnEntryInflatingPastItsStatedSizeIsRefusedThere) {
  // One repeated letter deflates to very little, so a small entry grows to 200,000 bytes on
  // reading.
  const std::string sheet(200'000, 'x');
  Bytes bytes = rv::testing::make_zip({{"xl/worksheets/sheet1.xml", sheet}});
  // Both headers state 1 KB where the entry holds 200 KB.
  for (std::size_t i = 0; i + 46 <= bytes.size(); ++i) {
    const bool local = std::memcmp(&bytes[i], "PK\x03\x04", 4) == 0;
    const bool central = std::memcmp(&bytes[i], "PK\x01\x02", 4) == 0;
    // The uncompressed size stands 22 bytes into a local header and 24 into a central one. 0 is
    // free to mean "no header here", since a real position is at least 22.
    const std::size_t at = local ? i + 22 : central ? i + 24 : 0;
    std::uint32_t stated = 0;
    if (at) std::memcpy(&stated, &bytes[at], 4);
    // Only a field that states exactly 200,000 is changed, so bytes that merely look like a
    // signature are left alone. Without a header, stated is still 0 and is skipped too.
    if (stated != sheet.size()) continue;
    const std::uint32_t small = 1024;
    std::memcpy(&bytes[at], &small, 4);
  }
  auto zip = ZipArchive::open(bytes);
  // Opening succeeds, since the false size shows only once the entry is inflated.
  ASSERT_TRUE(zip);
  std::size_t consumed = 0;
  // The callback never asks to stop, so the end of the reading must come from the archive itself.
  const auto result = zip->read("xl/worksheets/sheet1.xml", [&](std::string_view chunk) {
    consumed += chunk.size();
    return true;
  });
  EXPECT_EQ(result, ZipRead::TooLarge);
  // Well under 200,000: the entry was given up on the way and not measured after inflating it all.
  EXPECT_LT(consumed, 70'000u);
}

}  // namespace
}  // namespace rv::app
