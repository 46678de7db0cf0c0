// What a killed backup run, copy or staged restore leaves, and who may clear it: only the names
// the program makes, only plain files, and only while no one works in the folder.
#include "storage/backup/run_lock.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "domain/dates.hpp"
#include "storage/backup/backup_file.hpp"
#include "test_support/temp_dir.hpp"

namespace rv::storage {
namespace {

namespace fs = std::filesystem;

class StaleRunFiles : public ::testing::Test {
 protected:
  fs::path put(const fs::path& name) {
    const fs::path path = dir_.path() / name;
    std::ofstream(path) << "x";
    return path;
  }
  fs::path folder() const { return dir_.path(); }
  rv::testing::TempDir dir_;
};

TEST_F(StaleRunFiles, OnlyTheProgramsOwnTemporaryNamesGo) {
  const fs::path backup = folder() / make_backup_file_name(domain::now_ms());
  const fs::path copy_db = make_temp_backup_path(folder());
  const fs::path image = make_run_temp_path(folder());
  const fs::path stale[] = {
      make_part_path(backup),   // a run's part file
      part_path_for(backup),    // a copy's part file
      image,                    // a run's image or payload
      fs::path(image.native() + "-journal"),
      copy_db,                  // a read-back or a staged restore's copy of the shop
      fs::path(copy_db.native() + "-journal"),
      fs::path(copy_db.native() + "-wal"),
      fs::path(copy_db.native() + "-shm"),
  };
  for (const fs::path& path : stale) put(path.filename());
  const struct {
    const char* why;
    const char* name;
  } kept[] = {
      {"a backup", "Rivano-20250115-180000.rvbak"},
      {"the database", "rivano.db"},
      {"the database's log", "rivano.db-wal"},
      {"a user's file", "notes.tmp"},
      {"not twelve hex digits", ".rvbak-notes.tmp"},
      {"upper-case hex", ".rvbak-0123456789AB.tmp"},
      {"another extension", ".tqbak-0123456789ab.partial"},
      {"not a backup's time", "Rivano-Shop.tqbak.part"},
      {"a user's own side file", ".rvbak-0123456789ab.tmp-old"},
  };
  for (const auto& k : kept) put(k.name);
  fs::create_directory(folder() / ".rvbak-00112233aabb.tmp");  // a folder of such a name

  remove_stale_run_files(folder());
  for (const fs::path& path : stale) EXPECT_FALSE(fs::exists(path)) << path;
  for (const auto& k : kept) EXPECT_TRUE(fs::exists(folder() / k.name)) << k.why;
  EXPECT_TRUE(fs::is_directory(folder() / ".rvbak-00112233aabb.tmp"));
}

// Start-up never waits for a folder and never clears one while a run or staging holds it.
TEST_F(StaleRunFiles, AFolderInUseIsLeftForItsHolder) {
  fs::path working;
  {
    auto held = lock_backup_folder(folder());
    ASSERT_TRUE(held);
    working = put(make_temp_backup_path(folder()).filename());
    EXPECT_FALSE(remove_stale_run_files_when_idle(folder()));
    EXPECT_TRUE(fs::exists(working));
  }
  EXPECT_TRUE(remove_stale_run_files_when_idle(folder()));
  EXPECT_FALSE(fs::exists(working));

  EXPECT_FALSE(remove_stale_run_files_when_idle(folder() / "not-made"));
  EXPECT_FALSE(fs::exists(folder() / "not-made"));
}

}  // namespace
}  // namespace rv::storage
