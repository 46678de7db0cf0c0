/*
 * Runs the backup loop and the exit backup against a drive that reports too little space, so that
 * each attempt fails in a known way and the log shows that it was made. Backup keys are saved
 * first in both tests. The loop test uses a real thread with a short period and must drop the
 * state before joining it.
 */
#include "desktop/frame/auto_backup.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <thread>

#include "app/backup/backup_run.hpp"
#include "app/base/guards.hpp"
#include "app/base/test_app_state.hpp"
#include "app/setup/first_run.hpp"
#include "storage/backup/backup_keys.hpp"
#include "storage/meta.hpp"
#include "test_support/temp_dir.hpp"

namespace rv::desktop {
namespace {

namespace fs = std::filesystem;

// Every question about free space answers "1 KiB": no backup fits.
class NoRoom final : public app::Drives {
 public:
  std::vector<app::Volume> mounted_volumes() override { return {}; }
  std::optional<std::uint64_t> free_space(const fs::path&) override { return 1024; }
};

// A log that does not exist yet reads as empty, so it can be polled before the first line is
// written.
std::string read_log(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(AutoBackup, ChecksWhileTheStateLivesAndLogsFailures) {
  rv::testing::TempDir dir;
  auto app = app::testing::make_test_app_state(dir.path(), std::make_shared<NoRoom>());
  auto keys = storage::create_backup_keys("backup password 1", {8, 1, 1});
  {
    // The block ends the database guard before the backup thread starts.
    auto db = app::lock_db(*app);
    ASSERT_TRUE(app::save_backup_keys(**db, keys->keys));
  }
  const fs::path log = dir.path() / "logs" / "rivano.log";
  std::thread loop(auto_backup_loop, log, std::weak_ptr<app::AppState>(app), std::chrono::milliseconds(20));
  // Waits up to 500 × 10 ms, about five seconds, and stops as soon as the failure appears.
  for (int i = 0; i < 500 && read_log(log).find("auto backup failed") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_NE(read_log(log).find("auto backup failed: Not enough space on this computer"), std::string::npos)
      << read_log(log);
  // Drops the test's own reference; while it lived, the loop would go on and join would not
  // return.
  app.reset();
  loop.join();  // the thread ends once the state is gone
}

TEST(AutoBackup, TheExitBackupIsTakenOnlyAfterASuccessfulStart) {
  rv::testing::TempDir dir;
  BootState failed{dir.path() / "rivano.log", std::unexpected(app::AppError::internal("x"))};
  // Returns before a backup is tried, so not even the log file is made.
  run_exit_backup(failed);
  EXPECT_FALSE(fs::exists(dir.path() / "rivano.log"));

  auto app = app::testing::make_test_app_state(dir.path(), std::make_shared<NoRoom>());
  auto keys = storage::create_backup_keys("backup password 1", {8, 1, 1});
  {
    auto db = app::lock_db(*app);
    ASSERT_TRUE(app::save_backup_keys(**db, keys->keys));
  }
  BootState started{dir.path() / "rivano.log", app};
  run_exit_backup(started);
  EXPECT_NE(read_log(dir.path() / "rivano.log").find("exit backup failed: Not enough space"), std::string::npos);
}

}  // namespace
}  // namespace rv::desktop
