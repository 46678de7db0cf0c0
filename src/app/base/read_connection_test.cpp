// Reads on their own connections: a read never waits for the write lock.
#include <gtest/gtest.h>

#include "app/base/locked_read.hpp"
#include "app/base/test_app_state.hpp"
#include "storage/meta.hpp"
#include "test_support/temp_dir.hpp"

namespace rv::app {
namespace {

TEST(ReadConnection, AReadRunsWhileTheWriteLockIsHeldAndSeesOnlyWhatWasCommitted) {
  rv::testing::TempDir dir;
  auto app = testing::make_test_app_state(dir.path());
  auto writer = lock_db(*app);
  ASSERT_TRUE(writer);
  ASSERT_TRUE((*writer)->exec("BEGIN"));
  ASSERT_TRUE(storage::meta_set(**writer, "probe", "1"));

  // Taken on the same thread: a read that waited for the write lock would never return.
  auto read = read_locked(*app, [](storage::Db& db) { return storage::meta_get(db, "probe"); });
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, std::nullopt);

  ASSERT_TRUE((*writer)->exec("COMMIT"));
  unlock_db(std::move(*writer));
  auto after = read_locked(*app, [](storage::Db& db) { return storage::meta_get(db, "probe"); });
  ASSERT_TRUE(after);
  EXPECT_EQ(*after, std::optional<std::string>("1"));
}

}  // namespace
}  // namespace rv::app
