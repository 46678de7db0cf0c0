// The supplier invoice file commands through the dispatcher, on files each test writes.
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/auth/password_hash.hpp"
#include "app/frame/guards.hpp"
#include "app/import/column_memory.hpp"
#include "storage/meta.hpp"
#include "test_support/command_client.hpp"
#include "test_support/signed_in_shop.hpp"
#include "test_support/spreadsheet_files.hpp"
#include "test_support/temp_dir.hpp"

namespace rv {
namespace {

using nlohmann::json;

constexpr const char* kSupplier = "0190a5d2-8c1e-7000-8000-000000000001";

// A distributor's bill as spreadsheets export it: title lines padded with separators, then the
// table with an untitled third column and a plain "Rate" column, ten items and a total.
constexpr const char* kBill =
    "Sri Balaji Pharma,,,,\n"
    "Invoice 1234,,,,\n"
    "Item Name,Qty,,Batch No,Rate\n"
    "Dolo 650,10,x,B1,12.50\n"
    "Crocin,5,,C2,20\n"
    "Pan 40,3,,P3,45\n"
    "Azee 500,2,,A4,70\n"
    "Allegra,6,,L5,18\n"
    "Shelcal,4,,S6,9\n"
    "Zinc,8,,Z7,3\n"
    "Benadryl,1,,B8,99\n"
    "Vicks,2,,V9,40\n"
    "Total,41,,,\n";

class ImportCommands : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { app::set_password_cost({64, 1, 1}); }
  void SetUp() override { owner = rv::testing::set_up_shop(client, zed_id); }
  std::string sign_in(const std::string& user, const std::string& password) {
    return rv::testing::sign_in(client, user, password);
  }
  std::string file(const std::string& name, std::string_view text) {
    const auto path = dir.path() / name;
    rv::testing::write_bytes(path, rv::testing::as_bytes(text));
    return path.string();
  }
  json preview_args(const std::string& path) {
    return {{"token", owner}, {"supplier_id", kSupplier}, {"path", path}};
  }
  void store(const std::string& key, const std::string& value) {
    auto db = app::lock_db(client.app());
    ASSERT_TRUE(db);
    ASSERT_TRUE(storage::meta_set(**db, key, value));
  }

  rv::testing::TempDir dir;
  rv::testing::CommandClient client{dir.path()};
  std::string owner;
  std::string zed_id;
};

TEST_F(ImportCommands, PreviewFindsTheHeaderAndGuessesTheColumns) {
  const std::string path = file("bill.csv", kBill);
  auto reply = client.call("purchase_file_preview", preview_args(path));
  ASSERT_TRUE(reply.ok) << reply.value.dump();
  const json& p = reply.value;
  EXPECT_EQ(p["file_name"], "bill.csv");
  EXPECT_EQ(p["file_sha256"].get<std::string>().size(), 64u);
  EXPECT_EQ(p["sheets"], json::array());
  EXPECT_EQ(p["sheet"], "");
  EXPECT_EQ(p["header_line"], 3);
  EXPECT_EQ(p["headers"], json({"Item Name", "Qty", "Column C", "Batch No", "Rate"}));
  ASSERT_EQ(p["sample"].size(), 8u);
  EXPECT_EQ(p["sample"][0], json({"Dolo 650", "10", "x", "B1", "12.50"}));
  EXPECT_EQ(p["data_rows"], 10);
  // The plain Rate column is taken as the cost, after the guessed columns.
  EXPECT_EQ(p["columns"], json::parse(R"([{"field":"name","column":0},{"field":"qty","column":1},)"
                                      R"({"field":"batch","column":3},{"field":"cost","column":4}])"));
  EXPECT_EQ(p["date_order"], "dmy");
  EXPECT_EQ(p["remembered"], false);

  // A chosen header line above the table: every row below it counts.
  auto chosen = client.call("purchase_file_preview", [&] {
    json args = preview_args(path);
    args["header_line"] = 1;
    return args;
  }());
  ASSERT_TRUE(chosen.ok);
  EXPECT_EQ(chosen.value["header_line"], 1);
  EXPECT_EQ(chosen.value["data_rows"], 12);
  EXPECT_EQ(chosen.value["headers"], json({"Sri Balaji Pharma", "Column B", "Column C", "Column D",
                                           "Column E"}));
}

TEST_F(ImportCommands, PreviewOffersTheSavedColumnsOnlyForTheSameHeader) {
  const std::string path = file("bill.csv", kBill);
  store(std::string("purchase_import_cols:") + kSupplier,
        R"({"signature":"itemname|qty|columnc|batchno|rate","columns":[{"field":"qty","column":1},)"
        R"({"field":"name","column":0},{"field":"mrp","column":4}],"date_order":"mdy"})");
  auto reply = client.call("purchase_file_preview", preview_args(path));
  ASSERT_TRUE(reply.ok) << reply.value.dump();
  EXPECT_EQ(reply.value["remembered"], true);
  EXPECT_EQ(reply.value["date_order"], "mdy");
  EXPECT_EQ(reply.value["columns"][2], json::parse(R"({"field":"mrp","column":4})"));

  // Another supplier, or a changed title, starts from the guess.
  json other = preview_args(path);
  other["supplier_id"] = "0190a5d2-8c1e-7000-8000-000000000002";
  EXPECT_EQ(client.call("purchase_file_preview", other).value["remembered"], false);
  const std::string changed = file("changed.csv", std::string(kBill).replace(
                                                      std::string(kBill).find("Batch No"), 8, "Lot"));
  EXPECT_EQ(client.call("purchase_file_preview", preview_args(changed)).value["remembered"], false);

  // A saved value that can't be read fails the preview instead of guessing.
  store(std::string("purchase_import_cols:") + kSupplier, R"({"signature":"x","columns":[]})");
  auto broken = client.call("purchase_file_preview", preview_args(path));
  EXPECT_FALSE(broken.ok);
  EXPECT_EQ(broken.code(), "internal");
  EXPECT_EQ(broken.message(), "json: missing field `date_order`");
}

TEST_F(ImportCommands, PreviewRefusals) {
  const std::string path = file("bill.csv", kBill);
  const std::string zed = sign_in("zed", "password1");
  ASSERT_TRUE(client.call("change_password", {{"token", zed}, {"old", "password1"}, {"new", "password2"}}).ok);
  json forbidden = preview_args(path);
  forbidden["token"] = zed;
  EXPECT_EQ(client.call("purchase_file_preview", forbidden).message(),
            "You don't have permission to do this");

  json far = preview_args(path);
  far["header_line"] = 99;
  EXPECT_EQ(client.call("purchase_file_preview", far).message(),
            "Line 99 is empty — choose the line with the column names");
  EXPECT_EQ(client.call("purchase_file_preview", preview_args(file("blank.csv", ",,\n , \n"))).message(),
            "That file has no rows");
  EXPECT_EQ(client.call("purchase_file_preview", preview_args((dir.path() / "gone.csv").string())).message(),
            "Couldn't open that file. It may have been moved, or is open in another program.");
  EXPECT_EQ(client.call("purchase_file_preview", preview_args(file("bill.pdf", kBill))).message(),
            "Choose a .csv, .xlsx or .xls file");
  json no_path = preview_args(path);
  no_path.erase("path");
  EXPECT_EQ(client.call("purchase_file_preview", no_path).message(),
            "invalid args `path` for command `purchase_file_preview`: command purchase_file_preview "
            "missing required key path");
}

TEST_F(ImportCommands, PreviewOfAWorkbookNamesItsSheets) {
  rv::testing::XlsxParts parts;
  parts.shared_strings = {"Product", "Qty", "Dolo"};
  parts.sheets.push_back({"Cover", ""});
  parts.sheets.push_back(
      {"Items", R"(<row r="2"><c r="A2" t="s"><v>0</v></c><c r="B2" t="s"><v>1</v></c></row>)"
                R"(<row r="3"><c r="A3" t="s"><v>2</v></c><c r="B3"><v>4</v></c></row>)"});
  const auto path = dir.path() / "bill.xlsx";
  rv::testing::write_bytes(path, rv::testing::make_xlsx(parts));
  auto reply = client.call("purchase_file_preview", preview_args(path.string()));
  ASSERT_TRUE(reply.ok) << reply.value.dump();
  EXPECT_EQ(reply.value["sheets"], json({"Cover", "Items"}));
  EXPECT_EQ(reply.value["sheet"], "Items");
  EXPECT_EQ(reply.value["header_line"], 2);
  EXPECT_EQ(reply.value["sample"], json::parse(R"([["Dolo","4"]])"));

  json cover = preview_args(path.string());
  cover["sheet"] = "Cover";
  EXPECT_EQ(client.call("purchase_file_preview", cover).message(), "That file has no rows");
}

}  // namespace
}  // namespace rv
