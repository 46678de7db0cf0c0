// The reports screen's commands through the dispatcher: every report of the catalogue runs
// for the owner, arguments the bridge refuses, a cashier's empty catalogue, a file export.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "test_support/stocked_shop.hpp"

namespace rv {
namespace {

using nlohmann::json;

// Runs the reports commands by name against a stocked shop and compares answers either as parsed
// JSON or as exact text, so refusals are pinned down to their wording. The fixture stocks the shop
// before each test; the tokens owner, cashier and store then decide who is asking. One test walks
// from the catalogue to each report it lists and on to the refusals. The other follows an export
// to disk and reads the bytes back.
class ReportCommands : public rv::testing::StockedShopTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StockedShopTest::SetUp());
    ASSERT_NO_FATAL_FAILURE(stock_shop(0));
  }
};

TEST_F(ReportCommands, EveryReportOfTheCatalogueRuns) {
  const json catalogue = client.call("report_catalog", {{"token", owner}}).value;
  // An assertion, because the loop below would pass without checking anything on an empty
  // catalogue.
  ASSERT_EQ(catalogue.size(), 24u) << "an unregistered shop has no GST reports";
  for (const json& entry : catalogue) {
    // One params object serves the whole catalogue, so it carries a date range, a medicine and a
    // day count together.
    const json params = {{"from", "2024-04-01"}, {"to", "2024-06-30"}, {"medicine_id", medicine_id}, {"days", 90}};
    auto run = client.call("run_report", {{"token", owner}, {"key", entry["key"]}, {"params", params}});
    ASSERT_TRUE(run.ok) << entry["key"] << ": " << run.value.dump();
    EXPECT_EQ(run.value["title"], entry["title"]);
    // A totals row has one cell per column, so the two stay aligned when drawn.
    EXPECT_EQ(run.value["totals"].size(), run.value["columns"].size()) << entry["key"];
  }
  // A cashier is not refused here: the answer is a successful empty list.
  EXPECT_EQ(answer("report_catalog", {{"token", cashier}}), "[]");
  EXPECT_EQ(answer("run_report", {{"token", owner}, {"key", "sales_register"}, {"params", json::object()}}),
            R"({"code":"validation","message":"Choose the date range"})");
  EXPECT_EQ(answer("run_report", {{"token", owner}, {"key", "gstr3b"}, {"params", json::object()}}),
            "{\"code\":\"validation\",\"message\":\"GST returns aren't needed \u2014 the shop is not registered for GST\"}");
  // With params absent the bridge answers a bare string; the empty params object above got through
  // and was refused by the report as an object with a code.
  EXPECT_EQ(answer("run_report", {{"token", owner}, {"key", "khata_dues"}}),
            "\"invalid args `params` for command `run_report`: command run_report missing required key params\"");
  // The first 42 characters, opening quote included, end inside the command's name; they are
  // enough to show that form is the argument blamed.
  EXPECT_EQ(answer("gst_return_json",
                   {{"token", owner}, {"form", "gstr2"}, {"from", "2024-04-01"}, {"to", "2024-04-30"}, {"path", "/tmp/r.json"}})
                .substr(0, 42),
            "\"invalid args `form` for command `gst_retu");
  EXPECT_EQ(answer("gst_return_json",
                   {{"token", store}, {"form", "gstr1"}, {"from", "2024-04-01"}, {"to", "2024-04-30"}, {"path", "/tmp/r.json"}}),
            R"({"code":"forbidden","message":"You don't have permission to do this"})");
}

TEST_F(ReportCommands, AStoreUserExportsTheStockValue) {
  // The process id keeps runs at the same time out of each other's directory.
  const auto dir = std::filesystem::temp_directory_path() / ("rivano-report-commands-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "stock.csv").string();
  EXPECT_EQ(answer("export_report", {{"token", store}, {"key", "stock_value"}, {"params", json::object()}, {"path", path}}),
            "null");
  // Binary mode keeps the \r\n line ends as written, since the comparison is byte for byte.
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The text opens with the UTF-8 byte order mark, and each row ends in a comma before \r\n. The
  // 50 units come to 150.00 at 3.00 each and 100.00 at 2.00 each.
  EXPECT_EQ(text, "\xEF\xBB\xBFMedicine,Rack,Units,Value at MRP,Value at cost,\r\nDolo 650,A1,50,150.00,100.00,\r\n"
                  "Total,,50,150.00,100.00,\r\n");
  // The path's ending picks the format, so the same request with .pdf is refused.
  EXPECT_EQ(answer("export_report", {{"token", store}, {"key", "stock_value"}, {"params", json::object()},
                                     {"path", (dir / "stock.pdf").string()}}),
            R"({"code":"validation","message":"Save as an .xlsx or .csv file"})");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace rv
