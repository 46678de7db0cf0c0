// The runner's checks, in their order, and the titles and subtitles it fills in.
#include <gtest/gtest.h>

#include "app/reports/report_commands.hpp"
#include "app/reports/reports_test_fixture.hpp"

namespace rv::app {
namespace {

using testing::ReportsTest;

class ReportRunnerTest : public ReportsTest {};

// Each case breaks one rule, or several to show which is reported first; "<ok>" stands for a
// report that ran.
TEST_F(ReportRunnerTest, RefusalsInTheirOrder) {
  const storage::RowId some_medicine = storage::new_row_id();
  struct Case {
    const char* key;
    ReportParams params;
    std::string message;
  };
  // Keys are matched by exact case, and dates must have two-digit months and exist in the
  // calendar, so 2024-4-30 and 2024-02-30 both fail. The stock ledger without parameters asks for
  // its dates before its medicine. The two long ranges lie on either side of the limit, at 1099
  // and 1098 days.
  const Case cases[] = {
      {"Sales_register", range("2024-04-01", "2024-04-30"), "Unknown report"},
      {"sales_register", {"", "2024-04-30", {}, 0}, "Choose the date range"},
      {"sales_register", {"01-04-2024", "", {}, 0}, "Choose the date range"},
      {"sales_register", range("01-04-2024", "2024-04-30"), "From date is not a valid date"},
      {"sales_register", range("2024-02-30", "2024-04-30"), "From date is not a valid date"},
      {"sales_register", range("2024-04-01", "2024-4-30"), "To date is not a valid date"},
      {"sales_register", range("2024-05-01", "2024-04-30"), "From date is after the To date"},
      {"sales_register", range("2024-04-01", "2027-04-05"), "Choose at most three years at a time"},
      {"sales_register", range("2024-04-01", "2027-04-04"), "<ok>"},
      {"stock_ledger", {}, "Choose the date range"},
      {"stock_ledger", range("2024-04-01", "2024-04-30"), "Choose a medicine"},
      {"stock_ledger", {"2024-04-01", "2024-04-30", some_medicine, 0}, "<ok>"},
      {"near_expiry", {}, "Enter a number of days from 1 to 730"},
      {"near_expiry", {"", "", {}, 731}, "Enter a number of days from 1 to 730"},
      {"near_expiry", {"", "", {}, 730}, "<ok>"},
      {"khata_dues", range("x", "y"), "<ok>"},
      {"gstr3b", range("2024-04-01", "2024-04-30"),
       "GST returns aren't needed \u2014 the shop is not registered for GST"},
  };
  for (const Case& c : cases) {
    // The key and From date are printed on failure, because the line number is the same for every
    // case in the table.
    EXPECT_EQ(refusal(run(c.key, c.params, admin_)), c.message) << c.key << " " << c.params.from;
  }
}

TEST_F(ReportRunnerTest, RolesAndRegistrations) {
  auto cashier = run("sales_register", range("2024-04-01", "2024-04-30"), cashier_);
  ASSERT_FALSE(cashier);
  // The whole error is compared here, not just its message as in the table above.
  EXPECT_EQ(cashier.error(), AppError::forbidden("You don't have permission to do this"));
  // An unknown key is reported before the role is looked at, so the cashier gets this message and
  // not the one about permission.
  EXPECT_EQ(refusal(run("nothing", {}, cashier_)), "Unknown report");
  EXPECT_EQ(refusal(run("h_register", range("2024-04-01", "2024-04-30"), pharmacist_)), "<ok>");

  settings_.gst_mode = GstMode::Regular;
  settings_.gstin = "32AAAAA0000A1Z5";
  // The runner loads the settings afresh on each run, so a change to settings_ has to be saved
  // before the next report can see it.
  save_settings();
  EXPECT_EQ(refusal(run("cmp08", range("2024-04-01", "2024-06-30"), admin_)), "This report is for composition dealers");
  settings_.gst_mode = GstMode::Composition;
  save_settings();
  EXPECT_EQ(refusal(run("gstr1_b2b", range("2024-04-01", "2024-06-30"), admin_)),
            "Composition dealers file CMP-08 and GSTR-4, not this return");
  auto catalogue = report_catalog(app(), admin_);
  ASSERT_TRUE(catalogue);
  // The catalogue is read while the shop is still a composition dealer, so the count belongs to
  // that registration as well as to the admin's role.
  EXPECT_EQ(catalogue->size(), 25u);
  EXPECT_TRUE(report_catalog(app(), cashier_)->empty());
}

TEST_F(ReportRunnerTest, TitleAndSubtitle) {
  // A range of a single day is valid, and a report without rows still gets its title and subtitle.
  auto one_day = report("sales_register", range("2024-05-01", "2024-05-01"));
  EXPECT_EQ(one_day.title, "Sales register");
  EXPECT_EQ(one_day.subtitle, "2024-05-01 to 2024-05-01");
  EXPECT_TRUE(one_day.rows.empty());
  // The dates passed in are ignored because this report takes no range; the subtitle gives the
  // business date instead.
  auto dues = report("khata_dues", range("2024-05-01", "2024-05-31"));
  EXPECT_EQ(dues.subtitle, "As on " + today());
  auto expiry = report("near_expiry", {"", "", {}, 90});
  EXPECT_EQ(expiry.subtitle, "As on " + today() + ", 90 days");
  // The builder writes this subtitle itself, and the runner must leave it alone.
  auto ledger = report("stock_ledger", {"2024-05-01", "2024-05-31", tablets("Dolo 650"), 0});
  EXPECT_EQ(ledger.subtitle, "Dolo 650 \u00B7 2024-05-01 to 2024-05-31 \u00B7 loose units");
}

TEST_F(ReportRunnerTest, ParamsFromTheWire) {
  using wire::Json;
  // Parses the text and reads it as the run_report parameters, without any of the runner's checks.
  auto read = [](std::string_view text) { return wire::read<wire::Rec<ReportParams>>(Json::parse(text)); };
  auto empty = read("{}");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->from, "");
  EXPECT_EQ(empty->days, 0u);
  EXPECT_FALSE(empty->medicine_id);
  // The array form may stop early: with no elements at all, every field takes its default. A fifth
  // element is one more than there are fields and is refused.
  EXPECT_TRUE(read("[]"));
  EXPECT_EQ(read("[\"\",\"\",null,0,1]").error(), "invalid length 5, expected fewer elements in array");
  EXPECT_EQ(read(R"({"days":-1})").error(), "invalid value: integer `-1`, expected u32");
  // The default applies to a missing field and not to a null one.
  EXPECT_EQ(read(R"({"from":null})").error(), "invalid type: unit value, expected a string");
  // 731 days is read without complaint because the limit of 730 belongs to the runner, and the
  // unknown field `x` is ignored.
  EXPECT_EQ(read(R"({"days":731,"x":1})")->days, 731u);
}

}  // namespace
}  // namespace rv::app
