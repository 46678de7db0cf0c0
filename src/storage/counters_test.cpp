/*
 * Checks on a migrated database that next_counter numbers each scope on its own, that a rollback
 * takes the increment back, and that a value outside the u32 range fails. The stored row is read
 * back to confirm what was kept.
 */
#include "storage/counters.hpp"

#include <gtest/gtest.h>

#include "storage/rows_test_support.hpp"

namespace rv::storage {
namespace {

class CountersTest : public testing::MigratedDbTest {
 protected:
  // The result is dereferenced unchecked, so the scope needs a row by then.
  std::int64_t stored(std::string_view scope) {
    return *db_.query_int("SELECT value FROM counters WHERE scope = ?1", scope);
  }
};

TEST_F(CountersTest, EachScopeCountsFromOne) {
  EXPECT_EQ(next_counter(db_, "sale:2526"), 1u);
  EXPECT_EQ(next_counter(db_, "sale:2526"), 2u);
  EXPECT_EQ(next_counter(db_, "sale:2627"), 1u);
  EXPECT_EQ(next_counter(db_, "barcode"), 1u);
  EXPECT_EQ(next_counter(db_, "sale:2526"), 3u);
  EXPECT_EQ(stored("sale:2526"), 3);
}

TEST_F(CountersTest, RolledBackDocumentGivesItsNumberBack) {
  ASSERT_EQ(next_counter(db_, "sale:2526"), 1u);
  {
    auto tx = Transaction::begin(db_);
    ASSERT_EQ(next_counter(db_, "sale:2526"), 2u);
  }  // the posting failed
  // The first transaction has to end before this one begins; its uncommitted 2 is handed out
  // again.
  auto tx = Transaction::begin(db_);
  EXPECT_EQ(next_counter(db_, "sale:2526"), 2u);
  ASSERT_TRUE(tx->commit());
  EXPECT_EQ(stored("sale:2526"), 2);
}

TEST_F(CountersTest, OverflowIsAnIntegrityErrorAndTheRollbackKeepsTheValue) {
  // One below the u32 maximum: the next call still fits, the one after does not.
  ASSERT_TRUE(db_.execute("INSERT INTO counters(scope, value) VALUES ('grn:2526', 4294967294)"));
  EXPECT_EQ(next_counter(db_, "grn:2526"), 4294967295u);
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto tx = Transaction::begin(db_);
    auto next = next_counter(db_, "grn:2526");
    ASSERT_FALSE(next);
    EXPECT_EQ(describe_storage_error(next.error()),
              "integrity check failed: counter grn:2526 overflow");
  }
  EXPECT_EQ(stored("grn:2526"), 4294967295);

  // Stepping from -5 gives -4, which no unsigned number can hold.
  ASSERT_TRUE(db_.execute("INSERT INTO counters(scope, value) VALUES ('po:2526', -5)"));
  EXPECT_FALSE(next_counter(db_, "po:2526"));
}

}  // namespace
}  // namespace rv::storage
