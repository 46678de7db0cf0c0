// Report files: the CSV bytes, the workbook read back cell by cell by openpyxl, the save
// through a hidden temporary file, and the export with its audit entry.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/reports/report_files.hpp"
#include "app/reports/reports_test_fixture.hpp"

namespace rv::app {
namespace {

using enum ColumnKind;
using testing::ReportsTest;

// Three rows that between them hold a text, an integer, a real and a null cell, with an `id`
// column in front and a `style` column behind that the exports must drop. The totals follow from
// report_result: Amount is 1999 - 500 = 1499, and Units is 3 - 4 = -1 because the real 2.5 is not
// an integer cell.
ReportResult sample() {
  ReportResult r = report_result(
      "k",
      {untotalled("id", "", Text), report_column("name", "Name", Text), report_column("m", "Amount", Money),
       report_column("p", "Rate", Pct), report_column("n", "Units", Int), report_column("style", "", Text)},
      {{std::string("x"), std::string("=SUM(A1)"), std::int64_t{1999}, std::int64_t{1250}, std::int64_t{3},
        std::string("head")},
       {std::string("y"), std::string("a, \"b\"\nc"), std::int64_t{-500}, std::int64_t{1800}, 2.5, std::string("")},
       {ReportCell{}, std::string("5-2"), ReportCell{}, std::int64_t{1}, std::int64_t{-4}, std::string("total")}});
  r.title = "Low stock / reorder";
  r.subtitle = "2024-05-01 to 2024-05-31";
  r.note = "A note.";
  return r;
}

TEST(ReportFiles, CsvBytes) {
  // Stored integers are shown in hundredths: 1999 paise becomes 19.99, the rate 1250 becomes 12.5,
  // 1800 becomes 18 and 1 becomes 0.01. The 2.5 under Units comes out as 0, since an Int column
  // takes integer cells alone. "5-2" gets no apostrophe because it begins with a digit.
  EXPECT_EQ(report_csv(sample()),
            "\xEF\xBB\xBFName,Amount,Rate,Units\r\n"
            "'=SUM(A1),19.99,12.5,3\r\n"
            "\"a, \"\"b\"\"\nc\",-5.00,18,0\r\n"
            "5-2,,0.01,-4\r\n"
            "Total,14.99,,-1\r\n");
  // Each guarded first character is tried on its own, the TAB and CR included, and the text after
  // the apostrophe must stay unchanged.
  for (const char* guarded : {"=1", "+1", "-1", "@x", "\tx", "\rx"}) {
    EXPECT_EQ(guard_formula_text(guarded), std::string("'") + guarded);
  }
  // An empty text has no first character to judge and must come back empty, not as a lone
  // apostrophe.
  EXPECT_EQ(guard_formula_text(""), "");
  EXPECT_EQ(guard_formula_text("1-2"), "1-2");
  // A first column with an empty label stays in the file when its key is not `id`, under the
  // heading "Particulars". With no rows the Paid total is still 0.00, since report_result gives a
  // totalled column a zero and not a null.
  auto empty = report_result("k", {report_column("d", "", Date), report_column("m", "Paid", Money)}, {});
  EXPECT_EQ(report_csv(empty), "\xEF\xBB\xBFParticulars,Paid\r\nTotal,0.00\r\n");
}

TEST(ReportFiles, WorkbookReadsBackCellByCell) {
  auto bytes = report_xlsx(sample(), "Sri Sai Medicals");
  ASSERT_TRUE(bytes) << bytes.error().message;
  // The process id in the folder name keeps test processes running at the same time out of each
  // other's files.
  const auto dir = std::filesystem::temp_directory_path() / ("rivano-xlsx-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto book = dir / "r.xlsx";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // workbook before Python opens it.
  std::ofstream(book, std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()),
                                              static_cast<std::streamsize>(bytes->size()));
  // One line is printed for each cell that has a value. repr puts quotes around texts and none
  // around numbers, so an amount stored as text would show up as a difference.
  const std::string script =
      "import openpyxl,sys\n"
      "wb=openpyxl.load_workbook(sys.argv[1]); ws=wb.active\n"
      "print(ws.title); print(ws.freeze_panes)\n"
      "for row in ws.iter_rows():\n"
      "  for c in row:\n"
      "    if c.value is not None: print(c.coordinate, repr(c.value), c.number_format, c.font.b)\n";
  const auto py = dir / "read.py";
  std::ofstream(py) << script;
  // Debian's python3, which carries python3-openpyxl.
  const std::string command = "/usr/bin/python3 " + py.string() + " " + book.string();
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  // pclose waits for Python and gives its exit status, so an import error or an unreadable
  // workbook fails here, before the cells are compared.
  ASSERT_EQ(::pclose(pipe), 0) << out;
  std::filesystem::remove_all(dir);
  // The sheet name loses the "/" and keeps both spaces around it, while cell A2 has the title
  // whole. Freezing at A6 holds the shop name, titles and headings in view above the rows. The
  // styles "head" and "total" make the text and money cells of rows 6 and 8 bold, but not the
  // rates and units. Null cells such as B8 print nothing.
  EXPECT_EQ(out,
            "Low stock  reorder\n"
            "A6\n"
            "A1 'Sri Sai Medicals' General True\n"
            "A2 'Low stock / reorder' General True\n"
            "A3 '2024-05-01 to 2024-05-31' General False\n"
            "A5 'Name' General True\n"
            "B5 'Amount' General True\n"
            "C5 'Rate' General True\n"
            "D5 'Units' General True\n"
            "A6 \"'=SUM(A1)\" General True\n"
            "B6 19.99 #,##0.00 True\n"
            "C6 12.5 General False\n"
            "D6 3 General False\n"
            "A7 'a, \"b\"\\nc' General False\n"
            "B7 -5 #,##0.00 False\n"
            "C7 18 General False\n"
            "D7 0 General False\n"
            "A8 '5-2' General True\n"
            "C8 0.01 General False\n"
            "D8 -4 General False\n"
            "A9 'Total' General True\n"
            "B9 14.99 #,##0.00 True\n"
            "D9 -1 General False\n"
            "A11 'A note.' General False\n");
}

class ReportExportTest : public ReportsTest {};

TEST_F(ReportExportTest, ExportWritesTheFileAndAuditsIt) {
  // The 700 given here is the balance in paise that the file must show as 7.00 under Owes.
  customer("Ravi", 0, 700);
  const auto dir = std::filesystem::temp_directory_path() / ("rivano-export-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The capital extension checks that the file type is chosen without regard to case.
  const std::string path = (dir / "Dues.CSV").string();
  auto saved = export_report(app(), admin_, {"khata_dues", {}, path});
  ASSERT_TRUE(saved) << refusal(saved);
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "\xEF\xBB\xBF" "Customer,Phone,Owes,Credit limit,Last bill,Last paid\r\n"
                  "Ravi,9847000001,7.00,0.00,,\r\nTotal,,7.00,,,\r\n");
  // `rows` counts the report's own rows: one customer gives 1, although the file also has a
  // heading and a totals line.
  EXPECT_EQ(last_audit("reports.export"), R"({"excel":false,"report":"khata_dues","rows":1,"title":"Khata dues"})");
  // Nothing but the file stays in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);

  EXPECT_EQ(refusal(export_report(app(), admin_, {"khata_dues", {}, (dir / "dues.pdf").string()})),
            "Save as an .xlsx or .csv file");
  // The extension is accepted here, so this refusal comes from the folder check on the program's
  // data directory.
  EXPECT_EQ(refusal(export_report(app(), admin_, {"khata_dues", {}, (app().data_dir / "dues.csv").string()})),
            "Choose a folder outside the program's data and backup folders");
  // The path is the one already saved to above, so nothing but the cashier's role can cause this
  // refusal.
  EXPECT_EQ(refusal(export_report(app(), cashier_, {"khata_dues", {}, path})), "You don't have permission to do this");
  // The first 25 characters are the fixed part of the message; what follows describes the system's
  // own error and is not compared.
  EXPECT_EQ(refusal(export_report(app(), admin_, {"khata_dues", {}, (dir / "missing" / "d.xlsx").string()})).substr(0, 25),
            "Could not save the file: ");
  EXPECT_TRUE(export_report(app(), admin_, {"khata_dues", {}, (dir / "d.xlsx").string()}));
  // The workbook export must leave an entry of its own, which differs from the CSV one in `excel`
  // alone.
  EXPECT_EQ(last_audit("reports.export"), R"({"excel":true,"report":"khata_dues","rows":1,"title":"Khata dues"})");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace rv::app
