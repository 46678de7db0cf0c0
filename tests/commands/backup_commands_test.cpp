// The backup screen's commands and the first-run restore through the dispatcher: the answers'
// keys and order, the guards, and the restore that still works after a start that failed
// before the database opened.
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/auth/password_hash.hpp"
#include "desktop/frame/boot_state.hpp"
#include "storage/secret_store_memory.hpp"
#include "test_support/command_client.hpp"
#include "test_support/temp_dir.hpp"

namespace rv {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// The keys of an object in the order they were sent.
std::vector<std::string> keys_of(const nlohmann::ordered_json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}
nlohmann::ordered_json in_order(const rv::testing::CommandReply& reply) {
  return nlohmann::ordered_json::parse(reply.text);
}

class BackupCommands : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { app::set_password_cost({64, 1, 1}); }
  void SetUp() override {
    auto set_up = client.call("setup", {{"input", rv::testing::simple_setup_input()}});
    ASSERT_TRUE(set_up.ok) << set_up.value.dump();
    recovery_key = set_up.value["recovery_key"];
    owner = client.call("login", {{"username", "owner"}, {"password", "owner-pass"}}).value["token"];
  }

  rv::testing::TempDir dir;
  rv::testing::CommandClient client{dir.path()};
  std::string owner;
  std::string recovery_key;
};

TEST_F(BackupCommands, ABackupIsMadeListedInspectedTestedAndStaged) {
  auto made = client.call("run_backup", {{"token", owner}});
  ASSERT_TRUE(made.ok) << made.value.dump();
  EXPECT_EQ(keys_of(in_order(made)), (std::vector<std::string>{"path", "size", "verified"}));
  const std::string path = made.value["path"];
  EXPECT_EQ(fs::path(path).parent_path(), dir.path() / "backups");

  auto status = client.call("backup_status", {{"token", owner}});
  ASSERT_TRUE(status.ok) << status.value.dump();
  EXPECT_EQ(keys_of(in_order(status)),
            (std::vector<std::string>{"configured", "dir", "last_backup_at", "last_pendrive_at", "pendrive_overdue",
                                      "files", "volumes", "free_bytes", "last_restore_test_at"}));
  ASSERT_EQ(status.value["files"].size(), 1u);
  const json& file = status.value["files"][0];
  EXPECT_EQ(keys_of(in_order(status)["files"][0]), (std::vector<std::string>{"path", "name", "taken_at", "size"}));
  EXPECT_EQ(file["path"], path);
  const std::string stamp = fs::path(path).stem().string().substr(7);  // Rivano-YYYYMMDD-HHMMSS
  EXPECT_EQ(file["taken_at"], stamp.substr(0, 4) + "-" + stamp.substr(4, 2) + "-" + stamp.substr(6, 2) + "T" +
                                  stamp.substr(9, 2) + ":" + stamp.substr(11, 2) + ":" + stamp.substr(13, 2));
  EXPECT_EQ(status.value["volumes"], json::array());

  auto manifest = client.call("inspect_backup", {{"path", path}});
  ASSERT_TRUE(manifest.ok) << manifest.value.dump();
  EXPECT_EQ(keys_of(in_order(manifest)),
            (std::vector<std::string>{"format", "created_at", "app_version", "schema_version", "shop_name",
                                      "payload_sha256", "payload_len", "plain_len", "kdf", "salt_pw", "wrapped_pw",
                                      "salt_rk", "wrapped_rk"}));
  EXPECT_EQ(keys_of(in_order(manifest)["kdf"]), (std::vector<std::string>{"m_kib", "t", "p"}));
  EXPECT_EQ(manifest.value["shop_name"], "Shop");

  auto tested = client.call("test_backup", {{"token", owner}, {"path", path}, {"secret", recovery_key}});
  ASSERT_TRUE(tested.ok) << tested.value.dump();
  EXPECT_EQ(keys_of(in_order(tested)),
            (std::vector<std::string>{"created_at", "shop_name", "app_version", "users", "activity"}));
  EXPECT_EQ(tested.value["users"], 1);

  auto staged = client.call("stage_restore", {{"token", owner}, {"path", path}, {"secret", "backup-pass-1"}});
  ASSERT_TRUE(staged.ok) << staged.value.dump();
  EXPECT_EQ(staged.value, manifest.value);
  EXPECT_TRUE(fs::exists(dir.path() / "restore-staged.db"));

  // A shop with a user takes no first-run restore.
  auto fresh = client.call("restore_fresh", {{"path", path}, {"secret", "backup-pass-1"}});
  EXPECT_EQ(fresh.code(), "forbidden");
}

TEST_F(BackupCommands, AChosenPlaceGetsItsOwnBackupFolder) {
  auto spaces = client.call("run_backup", {{"token", owner}, {"dest", "  "}});
  ASSERT_TRUE(spaces.ok) << spaces.value.dump();
  EXPECT_EQ(fs::path(spaces.value["path"].get<std::string>()).parent_path(), dir.path() / "backups");
  auto chosen = client.call("run_backup", {{"token", owner}, {"dest", (dir.path() / "STICK").string()}});
  ASSERT_TRUE(chosen.ok) << chosen.value.dump();
  EXPECT_EQ(fs::path(chosen.value["path"].get<std::string>()).parent_path(), dir.path() / "STICK" / "Rivano-Backups");
}

TEST_F(BackupCommands, TheKeyCommandsWantTheirSecrets) {
  auto without_current = client.call("change_backup_password", {{"token", owner}, {"password", "new-password-1"}});
  EXPECT_FALSE(without_current.ok);
  EXPECT_EQ(without_current.message(),
            "invalid args `current` for command `change_backup_password`: command change_backup_password missing "
            "required key current");
  auto changed = client.call("change_backup_password",
                             {{"token", owner}, {"password", "new-password-1"}, {"current", recovery_key}});
  EXPECT_TRUE(changed.ok) << changed.value.dump();
  EXPECT_EQ(changed.value, nullptr);

  auto renewed = client.call("new_backup_recovery_key", {{"token", owner}, {"password", "new-password-1"}});
  ASSERT_TRUE(renewed.ok) << renewed.value.dump();
  EXPECT_EQ(keys_of(in_order(renewed)), (std::vector<std::string>{"recovery_key", "backup_error"}));
  EXPECT_EQ(renewed.value["backup_error"], nullptr);
}

TEST_F(BackupCommands, OnlyBackupManagersReachTheScreen) {
  auto saved = client.call("save_user", {{"token", owner},
                                         {"id", nullptr},
                                         {"input",
                                          {{"username", "zed"}, {"display_name", "Zed"}, {"roles", {"pharmacist"}},
                                           {"active", true}, {"qualification", ""}, {"registration_no", ""},
                                           {"password", "password1"}}}});
  ASSERT_TRUE(saved.ok) << saved.value.dump();
  const std::string zed = client.call("login", {{"username", "zed"}, {"password", "password1"}}).value["token"];
  for (const char* command : {"backup_status", "backup_alerts", "run_backup"}) {
    EXPECT_EQ(client.call(command, {{"token", zed}}).code(), "forbidden") << command;
  }
  EXPECT_EQ(client.call("test_backup", {{"token", zed}, {"path", "x"}, {"secret", "y"}}).code(), "forbidden");
  EXPECT_EQ(client.call("backup_status", json::object()).message(),
            "invalid args `token` for command `backup_status`: command backup_status missing required key token");
}

TEST(BackupCommandsAfterAFailedStart, TheFirstRunScreenCanStillRestore) {
  app::set_password_cost({64, 1, 1});
  rv::testing::TempDir dir;
  std::string path;
  fs::create_directories(dir.path() / "old");
  {
    rv::testing::CommandClient shop(dir.path() / "old");
    ASSERT_TRUE(shop.call("setup", {{"input", rv::testing::simple_setup_input()}}).ok);
    const std::string owner = shop.call("login", {{"username", "owner"}, {"password", "owner-pass"}}).value["token"];
    path = shop.call("run_backup", {{"token", owner}}).value["path"];
  }

  // A start whose keyring lost the database key: the database never opened.
  const fs::path data_dir = dir.path() / "new";
  auto failed = std::make_shared<desktop::BootState>();
  failed->log_path = data_dir / "logs" / "rivano.log";
  failed->boot_result = std::unexpected(app::AppError::internal("key store: the key is missing"));
  failed->restore_without_database = desktop::RestoreWithoutDatabase{data_dir, storage::make_memory_secret_store()};
  desktop::install_boot_state(failed);
  auto send = [](const std::string& command, const json& args) {
    return rv::testing::CommandClient::wait([&] {
      auto promise = std::make_shared<std::promise<rv::testing::CommandReply>>();
      auto future = promise->get_future();
      desktop::invoke_handler(desktop::Call{command, args.dump(), nullptr, [promise](desktop::Reply reply) {
                                              promise->set_value({reply.ok, json::parse(reply.json), reply.json});
                                            }});
      return future;
    }());
  };
  EXPECT_TRUE(send("inspect_backup", {{"path", path}}).ok);
  auto restored = send("restore_fresh", {{"path", path}, {"secret", "backup-pass-1"}});
  EXPECT_TRUE(restored.ok) << restored.value.dump();
  EXPECT_TRUE(fs::exists(data_dir / "restore-staged.db"));
  EXPECT_EQ(send("backup_status", {{"token", "x"}}).message(), "key store: the key is missing");

  // A start that failed after the database opened keeps its users' protection.
  failed->restore_without_database.reset();
  EXPECT_EQ(send("restore_fresh", {{"path", path}, {"secret", "backup-pass-1"}}).message(),
            "key store: the key is missing");
  EXPECT_EQ(send("inspect_backup", {{"path", path}}).message(), "key store: the key is missing");
  desktop::install_boot_state(nullptr);
}

}  // namespace
}  // namespace rv
