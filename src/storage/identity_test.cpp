/*
 * Runs ensure_install_ids on a migrated database in three states: no ids, some ids, and a store
 * that refuses one of them. Each test then reads the meta table back to see what was really kept.
 * A last test covers the start-up identity and needs no database.
 */
#include "storage/identity.hpp"

#include <gtest/gtest.h>

#include "storage/meta.hpp"
#include "storage/rows_test_support.hpp"

namespace rv::storage {
namespace {

class IdentityTest : public testing::MigratedDbTest {
 protected:
  std::int64_t meta_rows() { return *db_.query_int("SELECT count(*) FROM meta"); }
};

TEST_F(IdentityTest, NewDatabaseGetsThreeIdsOnceAndKeepsThem) {
  auto ids = ensure_install_ids(db_);
  ASSERT_TRUE(ids);
  EXPECT_NE(ids->org_id, ids->branch_id);
  EXPECT_NE(ids->branch_id, ids->device_id);
  for (const auto& [key, value] : {std::pair{"org_id", ids->org_id},
                                   std::pair{"branch_id", ids->branch_id},
                                   std::pair{"device_id", ids->device_id}}) {
    EXPECT_EQ(meta_get(db_, key)->value_or(""), value) << key;
    auto parsed = parse_row_id(value);
    ASSERT_TRUE(parsed) << key;
    // Parsing accepts several forms, so only printing the id again shows that the stored text is
    // already in the standard one.
    EXPECT_EQ(parsed->text(), value) << "lower-case hyphenated";
  }
  auto again = ensure_install_ids(db_);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->org_id, ids->org_id);
  EXPECT_EQ(again->branch_id, ids->branch_id);
  EXPECT_EQ(again->device_id, ids->device_id);
  // The second run added no row. The exact count also relies on the migrated database starting
  // with an empty meta table.
  EXPECT_EQ(meta_rows(), 3);
}

TEST_F(IdentityTest, OnlyTheMissingKeyIsMadeAndStoredValuesAreNotChecked) {
  // Neither an empty text nor "branch" is a UUID, yet both must come back unchanged.
  ASSERT_TRUE(meta_set(db_, "org_id", ""));
  ASSERT_TRUE(meta_set(db_, "branch_id", "branch"));
  auto ids = ensure_install_ids(db_);
  ASSERT_TRUE(ids);
  EXPECT_EQ(ids->org_id, "");
  EXPECT_EQ(ids->branch_id, "branch");
  EXPECT_TRUE(parse_row_id(ids->device_id));
  EXPECT_EQ(meta_get(db_, "device_id")->value_or(""), ids->device_id);
}

TEST_F(IdentityTest, FailureEndsTheRunAndKeepsEarlierWrites) {
  // The trigger refuses only device_id, the last key made, so the two before it have already been
  // written when the run fails.
  ASSERT_TRUE(db_.exec("CREATE TRIGGER no_device BEFORE INSERT ON meta WHEN NEW.key = 'device_id' "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  auto ids = ensure_install_ids(db_);
  ASSERT_FALSE(ids);
  EXPECT_EQ(ids.error().kind, StorageErrorKind::Sqlite);
  EXPECT_TRUE(meta_get(db_, "org_id")->has_value());
  EXPECT_TRUE(meta_get(db_, "branch_id")->has_value());
}

TEST(InstallIdentity, StartUpIdentityHasNoUser) {
  auto identity = new_install_identity("o", "b", "d");
  EXPECT_EQ(identity.org_id, "o");
  EXPECT_EQ(identity.branch_id, "b");
  EXPECT_EQ(identity.device_id, "d");
  EXPECT_FALSE(identity.created_by);
}

}  // namespace
}  // namespace rv::storage
