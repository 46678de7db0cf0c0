#include "app/backup/leftovers.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/backup/backup_test_fixture.hpp"
#include "domain/dates.hpp"
#include "storage/backup/backup_file.hpp"

namespace rv::app::testing {
namespace {

namespace fs = std::filesystem;

// A staging killed while it wrote the shop under the live key leaves that copy and its journal
// in the data folder; a killed run its part file and read-back copy in the backup folder.
// Start-up removes them, and nothing of the shop's or the user's.
TEST_F(BackupTest, StartUpRemovesWhatAKilledRunOrStagingLeft) {
  const fs::path staged_copy = storage::make_temp_backup_path(data_dir());
  fs::create_directories(backups());
  const fs::path left[] = {
      staged_copy,
      fs::path(staged_copy.native() + "-journal"),
      storage::make_temp_backup_path(backups()),
      storage::make_part_path(backups() / storage::make_backup_file_name(domain::now_ms())),
  };
  for (const fs::path& path : left) std::ofstream(path) << "a killed one's";
  const fs::path kept[] = {
      backups() / storage::make_backup_file_name(domain::now_ms() - 86'400'000),
      data_dir() / "notes.tmp",
  };
  for (const fs::path& path : kept) std::ofstream(path) << "kept";

  remove_leftovers(app());
  for (const fs::path& path : left) EXPECT_FALSE(fs::exists(path)) << path;
  for (const fs::path& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
  EXPECT_TRUE(fs::exists(data_dir() / "rivano.db"));
  EXPECT_EQ(count("SELECT count(*) FROM users"), 1);
}

}  // namespace
}  // namespace rv::app::testing
