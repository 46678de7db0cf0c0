/*
 * Checks the key/value functions against a migrated database: how absent and empty values differ,
 * that a repeated delete succeeds, and that writes join an open transaction.
 */
#include "storage/meta.hpp"

#include <gtest/gtest.h>

#include "storage/rows_test_support.hpp"

namespace rv::storage {
namespace {

using MetaTest = testing::MigratedDbTest;

TEST_F(MetaTest, AbsentEmptyAndReplacedValues) {
  auto absent = meta_get(db_, "never");
  ASSERT_TRUE(absent);
  EXPECT_FALSE(*absent);

  ASSERT_TRUE(meta_set(db_, "k", "first"));
  ASSERT_TRUE(meta_set(db_, "k", "second"));
  EXPECT_EQ(meta_get(db_, "k")->value_or("<absent>"), "second");
  EXPECT_EQ(*db_.query_int("SELECT count(*) FROM meta WHERE key = 'k'"), 1);

  ASSERT_TRUE(meta_set(db_, "empty", ""));
  auto empty = meta_get(db_, "empty");
  // The first test is for a query that succeeded, the second for a row that exists although its
  // text is empty.
  ASSERT_TRUE(empty && *empty);
  EXPECT_EQ(**empty, "");
}

TEST_F(MetaTest, DeleteIsIdempotentAndWritesNoChangeLog) {
  ASSERT_TRUE(meta_set(db_, "k", "v"));
  EXPECT_TRUE(meta_delete(db_, "k"));
  EXPECT_TRUE(meta_delete(db_, "k"));
  EXPECT_FALSE(*meta_get(db_, "k"));
  EXPECT_EQ(*db_.query_int("SELECT count(*) FROM change_log"), 0);
}

TEST_F(MetaTest, WritesBelongToTheCallersTransaction) {
  {
    auto tx = Transaction::begin(db_);
    ASSERT_TRUE(meta_set(db_, "k", "v"));
  }
  // tx left its scope without a commit, so the write must be gone.
  EXPECT_FALSE(*meta_get(db_, "k"));
}

}  // namespace
}  // namespace rv::storage
