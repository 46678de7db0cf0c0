// The report table's shared pieces: totals, dates and joins.
#include <gtest/gtest.h>

#include "app/reports/report_table.hpp"

namespace rv::app {
namespace {

using enum ColumnKind;

// Under N only the 2 counts, since 0.5 is a real and "x" a text. Under M the null is skipped and
// -500 + 100 gives -400. The last row is one cell short, which must do no harm.
TEST(ReportTable, TotalsSumTheIntegerCellsOfTotalledColumns) {
  auto r = report_result("k",
                         {report_column("name", "Name", Text), report_column("n", "N", Int),
                          report_column("m", "M", Money), report_column("pct", "P", Pct)},
                         {{std::string("a"), std::int64_t{2}, std::int64_t{-500}, std::int64_t{10}},
                          {std::string("b"), 0.5, ReportCell{}, std::int64_t{20}},
                          {std::string("c"), std::string("x"), std::int64_t{100}}});
  EXPECT_EQ(r.totals, (ReportRow{ReportCell{}, std::int64_t{2}, std::int64_t{-400}, ReportCell{}}));
  // Without rows the Money total is 0 while the Date column still gets a null.
  auto empty = report_result("k", {report_column("d", "Date", Date), report_column("m", "M", Money)}, {});
  EXPECT_EQ(empty.totals, (ReportRow{ReportCell{}, std::int64_t{0}}));
}

TEST(ReportTable, DatesAndJoins) {
  // A leap day and a year end, the two places where adding one to the day alone would go wrong.
  EXPECT_EQ(day_after("2024-02-28"), "2024-02-29");
  EXPECT_EQ(day_after("2024-12-31"), "2025-01-01");
  EXPECT_EQ(day_after("31-12-2024"), "");
  EXPECT_EQ(ist_midnight_ms("1970-01-02"), 86'400'000 - 19'800'000);
  // Month 13 has the right shape but is no real date, so the answer is the 0 kept for such texts.
  EXPECT_EQ(ist_midnight_ms("2024-13-01"), 0);
  EXPECT_EQ(join_non_empty({"", ""}), "");
  EXPECT_EQ(join_non_empty({"GRN 1", ""}), "GRN 1");
  EXPECT_EQ(join_non_empty({"GRN 1", "damaged"}), "GRN 1 \u00B7 damaged");
}

// Null and real cells must go out as null and 2.5 in their places, and the total stays 1999
// because the real is not summed.
TEST(ReportTable, JsonOfAResult) {
  auto r = with_link(report_result("k", {report_column("id", "", Text), report_column("m", "Paid", Money)},
                                   {{std::string("x"), std::int64_t{1999}}, {ReportCell{}, 2.5}}),
                     "bill");
  // Set by hand because the title is the runner's to fill, and the runner takes no part here.
  r.title = "T";
  std::string out;
  wire::write_result(out, r);
  EXPECT_EQ(out,
            "{\"key\":\"k\",\"title\":\"T\",\"subtitle\":\"\",\"columns\":[{\"key\":\"id\",\"label\":\"\",\"kind\":"
            "\"text\",\"total\":false},{\"key\":\"m\",\"label\":\"Paid\",\"kind\":\"money\",\"total\":true}],"
            "\"rows\":[[\"x\",1999],[null,2.5]],\"totals\":[null,1999],\"note\":\"\",\"link\":\"bill\"}");
}

}  // namespace
}  // namespace rv::app
