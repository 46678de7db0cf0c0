// Every command that writes a file where the user chose refuses the data folder (the database
// and its -wal and -shm files) and the backup folder, also through a link, and the database
// keeps every bill afterwards.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/files/save_target.hpp"
#include "storage/connection.hpp"
#include "storage/identity.hpp"
#include "test_support/stocked_shop.hpp"

namespace rv {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// One table of file-writing commands is run against one table of forbidden targets, and every pair
// must be refused without leaving a trace. The fixture builds a stocked shop with one bill, a
// backup folder named in the settings, a drive's backup folder, and a link from outside into the
// data folder. The refusals are then checked from the other side: the folders hold what they held,
// a further bill can be posted, and the database opens anew with both. A second test shows that
// ordinary places are still written to.
class FileTargetCommands : public rv::testing::StockedShopTest {
 protected:
  void SetUp() override {
    // A fatal failure inside a called function only leaves that function. The wrapper stops here
    // too, so the rest doesn't run on a half-built shop.
    ASSERT_NO_FATAL_FAILURE(StockedShopTest::SetUp());
    ASSERT_NO_FATAL_FAILURE(stock_shop(1200));
    // The settings are read, changed and sent back whole, so the other values stay as they were.
    json settings = client.call("get_settings", {{"token", owner}}).value;
    settings["gst_mode"] = "regular";
    settings["gstin"] = "32ABCDE1234F1Z5";
    settings["backup_dir"] = backups().string();
    auto saved = client.call("save_settings", {{"token", owner}, {"settings", settings}});
    ASSERT_TRUE(saved.ok) << saved.value.dump();
    // Both folders have to exist, because fs::is_empty throws on a path that doesn't.
    fs::create_directories(backups());
    fs::create_directories(pendrive_folder());
    // A path through this link doesn't mention the data folder, so only resolving the link shows
    // where the file would land.
    fs::create_directory_symlink(dir.path(), outside.path() / "into-data");
    post_bill();
  }

  fs::path backups() const { return outside.path() / "shop-backups"; }
  // Where a backup copied to a drive or a chosen place goes: a backup folder as well.
  fs::path pendrive_folder() const { return outside.path() / "STICK" / "Rivano-Backups"; }

  // Each call uses a new request id, so the second one makes a bill of its own and the final count
  // can reach 2.
  void post_bill() {
    const json input = {{"request_id", storage::new_row_id().text()},
                        {"lines", {{{"medicine_id", medicine_id}, {"units", 10}}}},
                        {"payments", {{{"mode", "cash"}, {"amount", 3000}}}}};
    auto bill = client.call("post_bill", {{"token", cashier}, {"input", input}});
    ASSERT_TRUE(bill.ok) << bill.value.dump();
  }

  // Sorted, because a directory is listed in no fixed order and the lists are compared before and
  // after.
  std::vector<std::string> data_folder_names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename());
    std::ranges::sort(names);
    return names;
  }

  rv::testing::TempDir outside;
};

TEST_F(FileTargetCommands, NoCommandWritesIntoTheDataOrBackupFolder) {
  struct Command {
    const char* name;
    const char* extension;
    json args;
    // The commands differ in what they call the target: dest for some, path for others.
    const char* path_key;
  };
  // The other arguments must not draw a refusal of their own, as the stricter targets below demand
  // the private-folder message. export_report comes twice, once for each file type.
  const Command commands[] = {
      {"support_bundle", ".json", {{"token", owner}}, "dest"},
      {"export_all_data", ".rvexport", {{"token", owner}, {"password", "export pass 1"}}, "dest"},
      {"export_report", ".csv", {{"token", owner}, {"key", "stock_value"}, {"params", json::object()}}, "path"},
      {"export_report", ".xlsx", {{"token", owner}, {"key", "stock_value"}, {"params", json::object()}}, "path"},
      {"gst_return_json", ".json",
       {{"token", owner}, {"form", "gstr1"}, {"from", "2024-04-01"}, {"to", "2024-04-30"}}, "path"},
      {"save_csv", ".csv", {{"token", owner}, {"contents", "a,b\r\n"}}, "path"},
      {"save_pdf", ".pdf", {{"token", owner}, {"width_mm", 80}, {"height_mm", 200}}, "path"},
  };
  const fs::path db = dir.path() / "rivano.db";
  const std::vector<std::string> names_before = data_folder_names();
  for (const Command& command : commands) {
    // The link is called shop.csv, for example, but leads to the database: the name passes an
    // extension check, so the refusal has to come from where it points.
    const fs::path link = outside.path() / (std::string("shop") + command.extension);
    fs::create_symlink(db, link);
    const struct {
      const char* name;
      fs::path path;
      bool any_refusal;  // the extension check may speak first
    } targets[] = {
        {"the database", db, true},
        {"its wal", dir.path() / "rivano.db-wal", true},
        {"its shm", dir.path() / "rivano.db-shm", true},
        {"a link named like the file", link, false},
        {"a new file in the data folder", dir.path() / (std::string("x") + command.extension), false},
        {"through a linked folder", outside.path() / "into-data" / (std::string("x") + command.extension), false},
        {"the backup folder", backups() / (std::string("x") + command.extension), false},
        {"a drive's backup folder", pendrive_folder() / (std::string("x") + command.extension), false},
        {"below a drive's backup folder", pendrive_folder() / "old" / (std::string("x") + command.extension), false},
    };
    for (const auto& target : targets) {
      SCOPED_TRACE(std::string(command.name) + command.extension + ", " + target.name);
      json args = command.args;
      args[command.path_key] = target.path.string();
      auto refused = client.call(command.name, args);
      // Stops at the first command that is let through, since it may have damaged the database the
      // later cases rely on.
      ASSERT_FALSE(refused.ok);
      if (!target.any_refusal) {
        EXPECT_EQ(refused.code(), "validation");
        EXPECT_EQ(refused.message(), app::kPrivateFolderRefusal);
      }
    }
    // Two commands can share an extension, such as export_report and save_csv with .csv, and
    // creating a link that already exists would throw.
    fs::remove(link);
    EXPECT_TRUE(fs::is_empty(backups())) << command.name;
    EXPECT_TRUE(fs::is_empty(pendrive_folder())) << command.name;
  }
  EXPECT_EQ(data_folder_names(), names_before);

  // A bill after the refusals is kept, and the file opens afresh with both bills.
  post_bill();
  // Opens a second connection with the key the test app's database was made with; another key
  // couldn't read the file.
  auto reopened = storage::open_database(db, std::vector<std::uint8_t>(storage::kDatabaseKeySize, 0x5a));
  ASSERT_TRUE(reopened) << storage::describe_storage_error(reopened.error());
  // One bill is from the setup and one from just above. A failed query gives −1, which can't pass
  // for a count.
  EXPECT_EQ(reopened->query_int("SELECT count(*) FROM sales").value_or(-1), 2);
  EXPECT_TRUE(storage::check_integrity(*reopened));
}

TEST_F(FileTargetCommands, AFileOutsideIsStillWritten) {
  const fs::path csv = outside.path() / "list.csv";
  ASSERT_TRUE(client.call("save_csv", {{"token", owner}, {"path", csv.string()}, {"contents", "a"}}).ok);
  const fs::path bundle = outside.path() / "support.json";
  ASSERT_TRUE(client.call("support_bundle", {{"token", owner}, {"dest", bundle.string()}}).ok);
  EXPECT_TRUE(fs::is_regular_file(csv));
  EXPECT_TRUE(fs::is_regular_file(bundle));
}

}  // namespace
}  // namespace rv
