// The backup screen's commands and the first-run restore through the dispatcher: the answers'
// keys and order, the guards, and the restore that still works after a start that failed
// before the database opened.
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/base/guards.hpp"
#include "desktop/frame/boot_state.hpp"
#include "domain/dates.hpp"
#include "storage/rows_test_support.hpp"
#include "storage/secret_store_memory.hpp"
#include "test_support/shop_commands.hpp"

namespace rv {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// The keys of an object in the order they were sent.
std::vector<std::string> keys_of(const nlohmann::ordered_json& object) {
  // ordered_json iterates in insertion order, while plain json sorts its keys, so only the ordered
  // type can show the order that was sent.
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

// Runs the backup commands against a real shop in a temporary folder, where a file made by
// run_backup becomes the input of the inspect, test and restore commands. Values are checked on
// client.call replies; key order is checked on in_order, which parses the raw answer. The last
// test swaps the installed boot state to imitate a failed start and must put the earlier one back.
class BackupCommands : public rv::testing::ShopCommandTest {
 protected:
  // The answer as sent, keys in their order.
  nlohmann::ordered_json in_order(const std::string& command, const json& args) {
    // Sends the command again rather than reusing an earlier reply, so a command with side effects
    // repeats them: in_order on run_backup makes another backup.
    return nlohmann::ordered_json::parse(answer(command, args));
  }
};

TEST_F(BackupCommands, ABackupIsMadeListedInspectedTestedAndStaged) {
  // The fixture has already set the backup password; this one file is then used by the steps
  // below.
  auto made = client.call("run_backup", {{"token", owner}});
  ASSERT_TRUE(made.ok) << made.value.dump();
  const std::string path = made.value["path"];
  EXPECT_EQ(fs::path(path).parent_path(), dir.path() / "backups");

  auto status = client.call("backup_status", {{"token", owner}});
  ASSERT_TRUE(status.ok) << status.value.dump();
  EXPECT_EQ(keys_of(in_order("backup_status", {{"token", owner}})),
            (std::vector<std::string>{"configured", "dir", "last_backup_at", "last_pendrive_at", "pendrive_overdue",
                                      "files", "volumes", "free_bytes", "last_restore_test_at"}));
  // Exactly one file, because run_backup has been called once so far. The key-order check of
  // run_backup comes last for this reason.
  ASSERT_EQ(status.value["files"].size(), 1u);
  const json& file = status.value["files"][0];
  EXPECT_EQ(keys_of(in_order("backup_status", {{"token", owner}})["files"][0]),
            (std::vector<std::string>{"path", "name", "taken_at", "size"}));
  EXPECT_EQ(file["path"], path);
  // Dropping the seven-character prefix leaves eight date digits, a dash at offset 8 and six time
  // digits. The pieces therefore start at 0, 4, 6, 9, 11 and 13, and a time part of 142530 must
  // come back as 14:25:30.
  const std::string stamp = fs::path(path).stem().string().substr(7);  // Rivano-YYYYMMDD-HHMMSS
  EXPECT_EQ(file["taken_at"], stamp.substr(0, 4) + "-" + stamp.substr(4, 2) + "-" + stamp.substr(6, 2) + "T" +
                                  stamp.substr(9, 2) + ":" + stamp.substr(11, 2) + ":" + stamp.substr(13, 2));
  EXPECT_EQ(status.value["volumes"], json::array());

  // Neither a token nor the secret is given: the manifest can be read before anyone signs in,
  // which the first-run screen needs.
  auto manifest = client.call("inspect_backup", {{"path", path}});
  ASSERT_TRUE(manifest.ok) << manifest.value.dump();
  const auto manifest_in_order = in_order("inspect_backup", {{"path", path}});
  EXPECT_EQ(keys_of(manifest_in_order),
            (std::vector<std::string>{"format", "created_at", "app_version", "schema_version", "shop_name",
                                      "payload_sha256", "payload_len", "plain_len", "kdf", "salt_pw", "wrapped_pw",
                                      "salt_rk", "wrapped_rk"}));
  EXPECT_EQ(keys_of(manifest_in_order["kdf"]), (std::vector<std::string>{"m_kib", "t", "p"}));
  EXPECT_EQ(manifest.value["shop_name"], "Shop");

  auto tested = client.call("test_backup", {{"token", owner}, {"path", path}, {"secret", "backup-pass-1"}});
  ASSERT_TRUE(tested.ok) << tested.value.dump();
  EXPECT_EQ(keys_of(in_order("test_backup", {{"token", owner}, {"path", path}, {"secret", "backup-pass-1"}})),
            (std::vector<std::string>{"created_at", "shop_name", "app_version", "users", "activity"}));
  // The count comes from inside the backup, which was taken when the owner was the only account.
  EXPECT_EQ(tested.value["users"], 1);

  auto staged = client.call("stage_restore", {{"token", owner}, {"path", path}, {"secret", "backup-pass-1"}});
  ASSERT_TRUE(staged.ok) << staged.value.dump();
  // Staging answers the same manifest as inspecting, and leaves the restored database as a
  // separate file in the data folder.
  EXPECT_EQ(staged.value, manifest.value);
  EXPECT_TRUE(fs::exists(dir.path() / "restore-staged.db"));

  // A shop with a user takes no first-run restore.
  auto fresh = client.call("restore_fresh", {{"path", path}, {"secret", "backup-pass-1"}});
  EXPECT_EQ(fresh.code(), "forbidden");

  EXPECT_EQ(keys_of(in_order("run_backup", {{"token", owner}})), (std::vector<std::string>{"path", "size", "verified"}));
}

TEST_F(BackupCommands, AChosenPlaceGetsItsOwnBackupFolder) {
  // A destination of spaces counts as none given, so the backup goes to the default folder.
  auto spaces = client.call("run_backup", {{"token", owner}, {"dest", "  "}});
  ASSERT_TRUE(spaces.ok) << spaces.value.dump();
  EXPECT_EQ(fs::path(spaces.value["path"].get<std::string>()).parent_path(), dir.path() / "backups");
  auto chosen = client.call("run_backup", {{"token", owner}, {"dest", (dir.path() / "STICK").string()}});
  ASSERT_TRUE(chosen.ok) << chosen.value.dump();
  EXPECT_EQ(fs::path(chosen.value["path"].get<std::string>()).parent_path(), dir.path() / "STICK" / "Rivano-Backups");
}

TEST_F(BackupCommands, TheKeyCommandsWantTheirSecrets) {
  // A missing current password is an argument error, raised before the command runs. The next call
  // still succeeds with the old password, so nothing was changed here.
  auto without_current = client.call("change_backup_password", {{"token", owner}, {"password", "new-password-1"}});
  EXPECT_FALSE(without_current.ok);
  EXPECT_EQ(without_current.message(),
            "invalid args `current` for command `change_backup_password`: command change_backup_password missing "
            "required key current");
  auto changed = client.call("change_backup_password",
                             {{"token", owner}, {"password", "new-password-1"}, {"current", "backup-pass-1"}});
  EXPECT_TRUE(changed.ok) << changed.value.dump();
  EXPECT_EQ(changed.value, nullptr);

  // Uses the password set just above, so this step also depends on the change having taken effect.
  const auto renewed = in_order("new_backup_recovery_key", {{"token", owner}, {"password", "new-password-1"}});
  EXPECT_EQ(keys_of(renewed), (std::vector<std::string>{"recovery_key", "backup_error"})) << renewed.dump();
  EXPECT_EQ(renewed["backup_error"], nullptr);
}

TEST_F(BackupCommands, OnlyBackupManagersReachTheScreen) {
  const std::string zed = settled_staff("zed", "pharmacist");
  for (const char* command : {"backup_status", "backup_alerts", "run_backup"}) {
    EXPECT_EQ(client.call(command, {{"token", zed}}).code(), "forbidden") << command;
  }
  // The path and secret are nonsense, yet the answer is forbidden: the role is checked before the
  // file is opened.
  EXPECT_EQ(client.call("test_backup", {{"token", zed}, {"path", "x"}, {"secret", "y"}}).code(), "forbidden");
  EXPECT_EQ(client.call("backup_status", json::object()).message(),
            "invalid args `token` for command `backup_status`: command backup_status missing required key token");
}

TEST_F(BackupCommands, TheBackupAfterTheDayCloseWaitsForTodaysClose) {
  // Writes the day_closes row directly instead of going through the close command. The database
  // lock is held only inside the lambda, so it is free again when the next command asks for it.
  auto close_on = [&](const std::string& date) {
    auto db = app::lock_db(client.app());
    ASSERT_TRUE(db);
    storage::testing::put_row(**db, "day_closes", {{"close_date", date}});
  };
  // The shop's day is the date in Indian time, so the test must derive today the same way and not
  // from the machine's time zone.
  const std::string today = domain::format_date(domain::ist_date_from_ms(domain::now_ms()));
  // Steps back on the day number, not on the day of the month, so the first of a month gives the
  // last day of the month before.
  const auto yesterday = domain::civil_from_days(domain::days_from_civil(*domain::parse_date(today)) - 1);
  close_on(domain::format_date(*yesterday));
  // An earlier close does not count, even though it is the latest one in the table.
  EXPECT_EQ(client.call("backup_after_close", {{"token", owner}}).message(), "Close the day first");

  close_on(today);
  auto made = client.call("backup_after_close", {{"token", owner}});
  ASSERT_TRUE(made.ok) << made.value.dump();
  EXPECT_EQ(made.value["verified"], true);
  EXPECT_TRUE(fs::exists(made.value["path"].get<std::string>()));

  const std::string stores = settled_staff("stores", "store");
  // The day is closed by now, so this refusal can only be about the caller and not about the
  // missing close.
  EXPECT_EQ(client.call("backup_after_close", {{"token", stores}}).code(), "forbidden");
}

TEST_F(BackupCommands, TheFirstRunScreenCanStillRestoreAfterAFailedStart) {
  // Made while the normal boot state is still installed, since run_backup needs the open database.
  const std::string path = client.call("run_backup", {{"token", owner}}).value["path"];

  // A start whose keyring lost the database key: the database never opened.
  const fs::path data_dir = dir.path() / "new";
  // Kept so the last line can put it back; the installed state is shared beyond this test.
  const auto started = desktop::current_boot_state();
  auto failed = std::make_shared<desktop::BootState>();
  failed->log_path = data_dir / "logs" / "rivano.log";
  failed->boot_result = std::unexpected(app::AppError::internal("key store: the key is missing"));
  // This member is what allows inspecting and restoring without a database. It names the folder to
  // restore into and an empty secret store to stand in for the keyring.
  failed->restore_without_database = desktop::RestoreWithoutDatabase{data_dir, storage::make_memory_secret_store()};
  desktop::install_boot_state(failed);
  // The client sends through the dispatcher, which answers from the installed boot state.
  auto send = [&](const std::string& command, const json& args) { return client.call(command, args); };
  EXPECT_TRUE(send("inspect_backup", {{"path", path}}).ok);
  auto restored = send("restore_fresh", {{"path", path}, {"secret", "backup-pass-1"}});
  EXPECT_TRUE(restored.ok) << restored.value.dump();
  // The staged file lands in the folder named by the boot state, not in the folder of the shop
  // that made the backup.
  EXPECT_TRUE(fs::exists(data_dir / "restore-staged.db"));
  // Other commands answer with the error of the start itself; the invalid token is never judged.
  EXPECT_EQ(send("backup_status", {{"token", "x"}}).message(), "key store: the key is missing");

  // A start that failed after the database opened keeps its users' protection.
  failed->restore_without_database.reset();
  // The reset above acts on the state already installed, through the shared pointer, so no second
  // install is needed. Without that member both commands fall back to the start's error.
  EXPECT_EQ(send("restore_fresh", {{"path", path}, {"secret", "backup-pass-1"}}).message(),
            "key store: the key is missing");
  EXPECT_EQ(send("inspect_backup", {{"path", path}}).message(), "key store: the key is missing");
  // The checks since the swap are EXPECT, not ASSERT, so a failed one still reaches this line.
  // Returning early would leave the failed state installed for whatever runs next.
  desktop::install_boot_state(started);
}

}  // namespace
}  // namespace rv
