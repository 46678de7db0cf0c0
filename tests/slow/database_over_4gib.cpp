// A shop's database past 4 GiB: it passes the integrity check, the program starts on it, and a
// backup of it is written and read back whole. Minutes and gigabytes of disk, so a program of
// its own, labelled slow (tests/CMakeLists.txt).
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "app/backup/backup_run.hpp"
#include "app/base/guards.hpp"
#include "app/setup/first_run.hpp"
#include "desktop/frame/startup.hpp"
#include "storage/backup/backup_keys.hpp"
#include "storage/connection.hpp"
#include "storage/migrations.hpp"
#include "storage/secret_store.hpp"
#include "storage/secret_store_memory.hpp"
#include "test_support/temp_dir.hpp"

namespace rv {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kFourGiB = std::uint64_t{1} << 32;
constexpr std::int64_t kBlobBytes = 500'000'000;
constexpr int kBlobs = 9;  // with the pages' own room, about 4.5 GB
// The database, then during the backup its encrypted copy and the backup file, then the backup
// file and the read-back's copy: about three times the database at once.
constexpr std::uint64_t kDiskNeeded = std::uint64_t{14} << 30;

const std::vector<std::uint8_t> kKey(storage::kDatabaseKeySize, 0x5c);

// The program's database with a few large rows, and after them a small table whose pages lie
// past 4 GiB. Filled without a journal: nothing here needs undoing.
void make_large_database(const fs::path& path) {
  auto db = storage::open_database(path, kKey);
  ASSERT_TRUE(db) << storage::describe_storage_error(db.error());
  ASSERT_TRUE(storage::migrate_new_database(*db));
  ASSERT_TRUE(db->exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;"
                       "CREATE TABLE bulk (n INTEGER PRIMARY KEY, b BLOB NOT NULL) STRICT;"));
  for (int i = 0; i < kBlobs; ++i) {
    ASSERT_TRUE(db->execute("INSERT INTO bulk (b) VALUES (zeroblob(?1))", kBlobBytes));
  }
  ASSERT_TRUE(db->exec("CREATE TABLE tail (v TEXT NOT NULL) STRICT;"
                       "INSERT INTO tail VALUES ('beyond 4 GiB');"
                       "PRAGMA journal_mode = WAL;"));
}

TEST(DatabaseOver4GiB, PassesTheCheckStartsAndBacksUp) {
  rv::testing::TempDir dir;
  std::error_code ec;
  const fs::space_info space = fs::space(dir.path(), ec);
  if (ec || space.available < kDiskNeeded) {
    GTEST_SKIP() << fmt::format("needs {:.1f} GB free in {} for a 4.5 GB database and its backup; {}",
                                static_cast<double>(kDiskNeeded) / 1e9, dir.path().parent_path().string(),
                                ec ? "its free space cannot be read: " + ec.message()
                                   : fmt::format("{:.1f} GB are free", static_cast<double>(space.available) / 1e9));
  }
  const fs::path data_dir = dir.path() / "data";
  fs::create_directories(data_dir);
  const fs::path db_path = data_dir / "rivano.db";
  ASSERT_NO_FATAL_FAILURE(make_large_database(db_path));
  ASSERT_GT(fs::file_size(db_path), kFourGiB + (std::uint64_t{16} << 20));

  // The program's start-up on it, then a manual backup with its read-back.
  std::shared_ptr<storage::SecretStore> secrets = storage::make_memory_secret_store(std::string(desktop::kBundleIdentifier));
  ASSERT_TRUE(secrets->store_secret(storage::kDatabaseKeyName, kKey));
  auto state = desktop::boot(data_dir, std::string(desktop::kBundleIdentifier), "0.1.3", secrets, app::Kdf{},
                             app::make_local_drives());
  ASSERT_TRUE(state) << state.error().message.substr(0, 500);
  ASSERT_TRUE(app::boot_status(**state));
  {
    auto db = app::lock_db(**state);
    ASSERT_TRUE(db);
    auto root = (*db)->query_int("SELECT rootpage FROM sqlite_master WHERE name = 'tail'");
    ASSERT_TRUE(root);
    EXPECT_GT(static_cast<std::uint64_t>(*root - 1) * 4096, kFourGiB) << "the small table must lie past 4 GiB";
    auto tail = (*db)->query_text("SELECT v FROM tail");
    ASSERT_TRUE(tail && *tail);
    EXPECT_EQ(**tail, "beyond 4 GiB");
    auto keys = storage::create_backup_keys("backup password 1", storage::Kdf{8, 1, 1});
    ASSERT_TRUE(keys);
    ASSERT_TRUE(app::save_backup_keys(**db, keys->keys));
  }
  auto backup = app::make_backup(**state, std::nullopt, std::nullopt, app::BackupKind::Manual);
  ASSERT_TRUE(backup) << backup.error().message.substr(0, 500);
  EXPECT_TRUE(backup->verified);
  EXPECT_GT(backup->size, kFourGiB);
  std::string magic;
  std::getline(std::ifstream(backup->path, std::ios::binary) >> std::ws, magic);
  EXPECT_EQ(magic, "RVBAK1") << "a database this large goes out as an encrypted copy";
}

}  // namespace
}  // namespace rv
