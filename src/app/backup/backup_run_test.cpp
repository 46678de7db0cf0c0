#include "app/backup/backup_run.hpp"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "app/backup/backup_test_fixture.hpp"
#include "app/customers/customer_save.hpp"
#include "app/base/read_connection.hpp"
#include "storage/backup/restored_database.hpp"
#include "domain/dates.hpp"
#include "storage/backup/backup_file.hpp"
#include "storage/backup/backup_listing.hpp"
#include "storage/backup/backup_writer.hpp"
#include "storage/connection.hpp"
#include "storage/secret_store.hpp"

namespace rv::app::testing {
namespace {

namespace fs = std::filesystem;

std::size_t files_in(const fs::path& folder) { return storage::list_backup_files(folder).size(); }

TEST(BackupSize, ReadsInMegabytesThenGigabytes) {
  struct Case {
    std::uint64_t bytes;
    const char* text;
  } cases[] = {{0, "1 MB"}, {1048575, "1 MB"}, {1048576, "1 MB"}, {300 * kMiB, "300 MB"},
               {1073741823, "1023 MB"}, {1073741824, "1.0 GB"}, {1610612736, "1.5 GB"}};
  for (const Case& c : cases) EXPECT_EQ(format_backup_size(c.bytes), c.text) << c.bytes;
}

TEST(FailureRecord, ReadsBothForms) {
  EXPECT_EQ(write_failure_json({12, "disk \"full\""}), R"({"at":12,"message":"disk \"full\""})");
  EXPECT_EQ(*read_failure_json(R"({"message":"m","at":-5,"x":1})"), (Failure{-5, "m"}));
  EXPECT_EQ(*read_failure_json(R"([7,"m"])"), (Failure{7, "m"}));
  EXPECT_FALSE(read_failure_json(R"({"at":"7","message":"m"})"));
  EXPECT_FALSE(read_failure_json("not json"));
}

TEST_F(BackupTest, WithoutKeysEveryRunFailsAndSaysSo) {
  auto made = make_backup(app(), std::nullopt, std::nullopt, BackupKind::Daily);
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error(), AppError::validation("Backup is not set up"));
  auto failure = read_failure_json(*meta(kBackupErrorKey));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->message, "Backup is not set up");
  EXPECT_EQ(last_detail("backup.failed"), (nlohmann::json{{"error", "Backup is not set up"}, {"where", "backup_error"}}));
  EXPECT_FALSE(meta(kLastBackupAtKey));
}

TEST_F(BackupTest, AManualRunWithoutAPendriveKeepsTheFileHere) {
  set_up_keys();
  set_meta(kPendriveErrorKey, write_failure_json({1, "earlier"}));
  const BackupResult made = backup_now();
  EXPECT_EQ(fs::path(made.path).parent_path(), backups());
  EXPECT_TRUE(made.verified);
  EXPECT_EQ(last_detail("backup.create"),
            (nlohmann::json{{"copies", 1}, {"kind", "manual"}, {"pendrive", false}, {"size", made.size}}));
  EXPECT_TRUE(meta(kLastBackupAtKey));
  EXPECT_EQ(meta(kLastDailyBackupAtKey), meta(kLastBackupAtKey));
  EXPECT_TRUE(meta(kPendriveErrorKey));
  EXPECT_FALSE(meta(kBackupErrorKey));
}

TEST_F(BackupTest, ASnapshotNeverCopiesNorCountsAsTheDaysBackup) {
  set_up_keys();
  const fs::path stick = add_volume("STICK");
  backup_now(BackupKind::Snapshot);
  EXPECT_EQ(files_in(stick / kPendriveFolderName), 0u);
  EXPECT_FALSE(meta(kLastDailyBackupAtKey));
  EXPECT_FALSE(meta(kLastPendriveBackupAtKey));
  EXPECT_EQ(last_detail("backup.create"), (nlohmann::json{{"copies", 1},
                                                          {"kind", "snapshot"},
                                                          {"pendrive", false},
                                                          {"size", fs::file_size(storage::list_backup_files(backups())[0].path)}}));
}

TEST_F(BackupTest, EveryBackupPendriveGetsACopy) {
  set_up_keys();
  set_meta(kPendriveErrorKey, write_failure_json({1, "earlier"}));
  const fs::path first = add_volume("STICK1");
  const fs::path second = add_volume("STICK2");
  add_volume("CAMERA", /*with_pendrive_folder=*/false);
  const BackupResult made = backup_now();
  EXPECT_EQ(fs::path(made.path).parent_path(), first / kPendriveFolderName);
  EXPECT_EQ(files_in(second / kPendriveFolderName), 1u);
  EXPECT_EQ(files_in(dir_->path() / "media" / "CAMERA"), 0u);
  EXPECT_EQ(last_detail("backup.create")["copies"], 2);
  EXPECT_EQ(last_detail("backup.create")["pendrive"], true);
  EXPECT_TRUE(meta(kLastPendriveBackupAtKey));
  EXPECT_FALSE(meta(kPendriveErrorKey));
}

TEST_F(BackupTest, AFullPendriveFailsOnlyItself) {
  set_up_keys();
  const fs::path full = add_volume("FULL");
  const fs::path good = add_volume("GOOD");
  drives_->free[full] = 3 * kMiB;
  const BackupResult made = backup_now();
  EXPECT_EQ(fs::path(made.path).parent_path(), good / kPendriveFolderName);
  EXPECT_EQ(files_in(full / kPendriveFolderName), 0u);
  auto failure = read_failure_json(*meta(kPendriveErrorKey));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->message, (full / kPendriveFolderName).string() +
                                  " is full (3 MB free, about 5 MB needed). Delete old files or use a bigger pendrive.");
  EXPECT_FALSE(meta(kLastPendriveBackupAtKey));
  EXPECT_EQ(last_detail("backup.create")["pendrive"], true);
}

TEST_F(BackupTest, AChosenFolderReplacesThePendriveSearch) {
  set_up_keys();
  const fs::path stick = add_volume("STICK");
  const fs::path chosen = dir_->path() / "chosen" / kPendriveFolderName;
  const BackupResult made = backup_now(BackupKind::Manual, chosen);
  EXPECT_EQ(fs::path(made.path).parent_path(), chosen);
  EXPECT_EQ(files_in(stick / kPendriveFolderName), 0u);
  EXPECT_EQ(last_detail("backup.create")["pendrive"], false);

  // The chosen folder on a mounted volume is a pendrive copy.
  const BackupResult on_stick = backup_now(BackupKind::Manual, stick / "Shop" / kPendriveFolderName);
  EXPECT_EQ(fs::path(on_stick.path).parent_path(), stick / "Shop" / kPendriveFolderName);
  EXPECT_EQ(last_detail("backup.create")["pendrive"], true);

  // The backup folder itself: no copy.
  const BackupResult here = backup_now(BackupKind::Manual, backups() / "");
  EXPECT_EQ(fs::path(here.path).parent_path(), backups());
  EXPECT_EQ(last_detail("backup.create")["copies"], 1);
}

TEST_F(BackupTest, AChosenFolderThatFailsStillLeavesTheBackupRecorded) {
  set_up_keys();
  const fs::path blocked = dir_->path() / "blocked";
  std::ofstream(blocked) << "a file, not a folder";
  auto made = make_backup(app(), blocked / kPendriveFolderName, owner_id_, BackupKind::Manual);
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error().kind, ErrorKind::Validation);
  EXPECT_TRUE(made.error().message.starts_with("Saved on this computer, but the copy to the pendrive/folder failed: io: "))
      << made.error().message;
  EXPECT_EQ(files_in(backups()), 1u);
  EXPECT_TRUE(meta(kLastBackupAtKey));
  EXPECT_TRUE(meta(kPendriveErrorKey));
  EXPECT_EQ(last_detail("backup.create")["copies"], 1);
}

TEST_F(BackupTest, NotEnoughRoomHereStopsTheRun) {
  set_up_keys();
  fake_backup_file(backups(), "Rivano-20250101-180000.rvbak", 300 * kMiB);
  drives_->free[backups()] = 500 * kMiB;
  auto made = make_backup(app(), std::nullopt, owner_id_, BackupKind::Manual);
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error(), AppError::validation(
                              "Not enough space on this computer to save a backup (500 MB free, about 620 MB "
                              "needed). Free up space or choose another backup folder in Settings \u2192 Backup."));
  EXPECT_EQ(read_failure_json(*meta(kBackupErrorKey))->message, made.error().message);
  EXPECT_FALSE(meta(kLastBackupAtKey));
}

TEST_F(BackupTest, TheAuditMarkCoversOnlyWhatTheImageHeld) {
  set_up_keys();
  backup_now();
  EXPECT_EQ(std::stoll(*meta(kBackupAuditMarkKey)),
            count("SELECT seq FROM audit_log WHERE action = 'backup.create' ORDER BY seq DESC LIMIT 1"));

  // A change written while the file is copied to the pendrive is not in the backup.
  const fs::path stick = add_volume("STICK");
  drives_->on_free_space = [&](const fs::path& path) {
    if (!path_within(path, stick)) return;
    drives_->on_free_space = nullptr;
    sign_in("owner");
  };
  const std::int64_t before = count("SELECT max(seq) FROM audit_log");
  backup_now();
  EXPECT_EQ(std::stoll(*meta(kBackupAuditMarkKey)), before);
}

// Only the image is taken under the lock: while another holder keeps the lock from just after
// the image on, the run still compresses, seals, writes and verifies its file, and a customer
// saved meanwhile goes through and stays out of that file.
// The image holds the database as it stood when the run's hold on the shared connection ended:
// a write made right after goes through while the file is made, and stays out of the file.
class BackupImageTest : public BackupTest {
 protected:
  void expect_a_write_after_the_image_stays_out();
  // Whether the run is past its hold: the image has pages (they are exported only after the
  // hold) or the file is there.
  bool image_under_way() {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(backups(), ec)) {
      const std::string name = entry.path().filename();
      if (name.starts_with(".tqbak-") && entry.file_size(ec) > 0 && !ec) return true;
    }
    return files_in(backups()) > 0;
  }
};

void BackupImageTest::expect_a_write_after_the_image_stays_out() {
  using namespace std::chrono_literals;
  set_up_keys();
  const Actor actor = owner();
  set_meta("test_probe", "in the log");

  AppResult<BackupResult> made = std::unexpected(AppError::internal("not run"));
  std::thread run([&] { made = make_backup(app(), std::nullopt, owner_id_, BackupKind::Manual); });
  bool sealed_meanwhile = false;
  {
    // A holder that finds the image under way comes after the run's hold.
    DbGuard db;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
      auto held = lock_db(app());
      if (held && image_under_way()) {
        db = std::move(*held);
        break;
      }
      std::this_thread::sleep_for(1ms);
    }
    if (db) {
      CustomerSave save;
      save.fields.name = "Saved while sealing";
      save.today = "2025-01-15";
      EXPECT_TRUE(save_customer_record(*db, actor, save));
      while (!sealed_meanwhile && std::chrono::steady_clock::now() < deadline) {
        sealed_meanwhile = files_in(backups()) == 1;
        std::this_thread::sleep_for(1ms);
      }
    }
  }
  run.join();
  EXPECT_TRUE(sealed_meanwhile);
  ASSERT_TRUE(made) << made.error().message;
  EXPECT_EQ(count("SELECT count(*) FROM customers WHERE name = 'Saved while sealing'"), 1);

  auto keys = load_backup_keys(app());
  ASSERT_TRUE(keys);
  auto contents = storage::read_backup_header(made->path);
  ASSERT_TRUE(contents);
  auto restored = storage::restore_backup_payload(contents->manifest.plain_len, contents->manifest.format,
                                                  contents->payload, *storage::decode_master_key_hex(keys->bmk),
                                                  backups());
  ASSERT_TRUE(restored);
  EXPECT_EQ(*restored->db.query_int("SELECT count(*) FROM customers"), 0);
  storage::discard_restored_database(*restored);
}

TEST_F(BackupImageTest, TheRunSealsItsFileWhileAWriteHoldsTheLock) { expect_a_write_after_the_image_stays_out(); }

// With the key at hand the image comes from a second connection's read transaction.
TEST_F(BackupImageTest, TheImageFromASecondConnectionHoldsTheStateOfItsStart) {
  const std::vector<std::uint8_t> key(storage::kDatabaseKeySize, 0x5a);
  ASSERT_TRUE(app().secrets->store_secret(storage::kDatabaseKeyName, key));
  expect_a_write_after_the_image_stays_out();
}

// A report's read transaction can last seconds. A backup that starts meanwhile never makes the
// write connection wait for it (which, under the lock, keeps every bill waiting), whether its
// image comes from a second connection or, without the key at hand, from the shared one.
TEST_F(BackupImageTest, AReadHeldMeanwhileNeverKeepsTheWriterWaiting) {
  set_up_keys();
  for (const bool key_at_hand : {false, true}) {
    SCOPED_TRACE(key_at_hand ? "image beside" : "image on the shared connection");
    if (key_at_hand) {
      const std::vector<std::uint8_t> key(storage::kDatabaseKeySize, 0x5a);
      ASSERT_TRUE(app().secrets->store_secret(storage::kDatabaseKeyName, key));
    }
    // The reader's snapshot holds pages of the log that are not in the file yet.
    set_meta("test_probe", key_at_hand ? "beside" : "shared");
    auto read = read_db(app());
    ASSERT_TRUE(read);
    ASSERT_TRUE((*read)->query_int("SELECT count(*) FROM audit_log"));

    int waits = 0;
    sqlite3* writer = nullptr;
    std::int64_t timeout = 0;
    {
      auto db = lock_db(app());
      ASSERT_TRUE(db);
      writer = (*db)->raw();
      timeout = *(*db)->query_int("PRAGMA busy_timeout");
      sqlite3_busy_handler(writer, [](void* count, int) { return ++*static_cast<int*>(count), 0; }, &waits);
    }
    backup_now();
    {
      auto db = lock_db(app());
      sqlite3_busy_timeout(writer, static_cast<int>(timeout));
    }
    EXPECT_EQ(waits, 0) << "the write connection waited for a reader";
    end_read(std::move(*read));
  }
}

// A killed run leaves its part file and the copy of the shop it was reading back, a killed copy
// its part file on the pendrive: the next run clears them, and nothing else.
TEST_F(BackupTest, ARunClearsWhatAKilledOneLeftInItsFolders) {
  set_up_keys();
  const fs::path stick = add_volume("STICK") / kPendriveFolderName;
  const std::string name = storage::make_backup_file_name(domain::now_ms() - 86'400'000);
  fs::create_directories(backups());
  const fs::path left[] = {storage::make_temp_backup_path(backups()), storage::make_part_path(backups() / name),
                           storage::part_path_for(stick / name)};
  for (const fs::path& path : left) std::ofstream(path) << "a killed run's";
  std::ofstream(backups() / "notes.txt") << "mine";
  std::ofstream(stick / "notes.txt") << "mine";
  backup_now();
  for (const fs::path& path : left) EXPECT_FALSE(fs::exists(path)) << path;
  EXPECT_TRUE(fs::exists(backups() / "notes.txt"));
  EXPECT_TRUE(fs::exists(stick / "notes.txt"));
  EXPECT_EQ(files_in(stick), 1u);
}

// A scheduled run that starts while a manual one is going waits for it: the two never write
// at once (they would share a file name within one second), and both files verify.
TEST_F(BackupTest, TwoRunsStartedTogetherTakeTurns) {
  using Clock = std::chrono::steady_clock;
  set_up_keys();
  std::mutex seen_mutex;
  std::map<std::thread::id, Clock::time_point> first_check;
  drives_->on_free_space = [&](const fs::path&) {
    {
      const std::lock_guard lock(seen_mutex);
      if (first_check.contains(std::this_thread::get_id())) return;
      first_check[std::this_thread::get_id()] = Clock::now();
    }
    // Long enough for the other run to start while this one is going.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  };
  struct Run {
    AppResult<BackupResult> made = std::unexpected(AppError::internal("not run"));
    std::thread::id id;
  } runs[2];
  std::vector<std::thread> threads;
  const BackupKind kinds[2] = {BackupKind::Manual, BackupKind::Snapshot};
  for (int i = 0; i < 2; ++i) {
    threads.emplace_back([&, i] {
      runs[i].id = std::this_thread::get_id();
      runs[i].made = make_backup(app(), std::nullopt, owner_id_, kinds[i]);
    });
  }
  for (std::thread& t : threads) t.join();
  drives_->on_free_space = nullptr;
  for (const Run& run : runs) ASSERT_TRUE(run.made) << run.made.error().message;
  const bool zero_first = first_check.at(runs[0].id) < first_check.at(runs[1].id);
  const Run& earlier = runs[zero_first ? 0 : 1];
  const Run& later = runs[zero_first ? 1 : 0];
  // The earlier run holds its turn through its 300 ms check; its end is noted only after the turn
  // is handed on, so the check's length is what tells taking turns from running side by side.
  EXPECT_GE(first_check.at(later.id) - first_check.at(earlier.id), std::chrono::milliseconds(300))
      << "the second run began before the first had ended";
  auto keys = load_backup_keys(app());
  ASSERT_TRUE(keys);
  // Retention may have thinned out the earlier file; what is kept reads back whole.
  const auto kept = storage::list_backup_files(backups());
  ASSERT_FALSE(kept.empty());
  for (const auto& file : kept) {
    EXPECT_TRUE(storage::verify_backup_file(file.path, *storage::decode_master_key_hex(keys->bmk)));
  }
  for (const auto& entry : fs::directory_iterator(backups())) {
    EXPECT_FALSE(entry.path().filename().string().ends_with(".part")) << "left behind: " << entry.path();
  }
}

TEST_F(BackupTest, AFolderThatCannotBePrunedDoesNotUndoTheBackup) {
  set_up_keys();
  const std::string older = storage::make_backup_file_name(domain::now_ms() - 1000);
  fs::create_directories(backups() / older / "inside");
  const BackupResult made = backup_now();
  EXPECT_TRUE(fs::exists(made.path));
  EXPECT_TRUE(meta(kLastBackupAtKey));
  auto failure = read_failure_json(*meta(kBackupErrorKey));
  ASSERT_TRUE(failure);
  EXPECT_TRUE(failure->message.starts_with("io: ")) << failure->message;
  EXPECT_EQ(audit_count("backup.create"), 1);
}

}  // namespace
}  // namespace rv::app::testing
