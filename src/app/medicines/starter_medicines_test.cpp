/*
 * Runs the listing and adding of starter entries against a real database, with an actor in the
 * Store role. The tests store medicines first and then check which entries count as present, what
 * the counts and the audit entry say, and that a refused call writes nothing.
 */
#include "app/medicines/starter_medicines.hpp"

#include <gtest/gtest.h>

#include "app/medicines/medicines_test_fixture.hpp"
#include "app/medicines/starter_catalogue.hpp"

namespace rv::app {
namespace {

class StarterTest : public testing::MedicinesTest {
 protected:
  // The base set-up has to succeed first, because actor() stores an account in the database it
  // opens.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MedicinesTest::SetUp());
    store_ = actor(domain::Role::Store);
  }
  Actor store_;
};

TEST_F(StarterTest, ListsEveryEntryWithWhetherTheShopHasIt) {
  medicine(fields("DOLO-650", "micro labs"));  // the same keys as the first entry
  storage::RowId off = medicine(fields("Crocin Advance 500", "GSK"));
  auto db = lock_db(app());
  ASSERT_TRUE((*db)->execute("UPDATE medicines SET active = 0 WHERE id = ?1", off.text()));
  // The lock is given back here because starter_list takes it itself.
  unlock_db(std::move(*db));

  auto list = starter_list(app(), store_);
  ASSERT_TRUE(list) << refusal(list);
  ASSERT_EQ(list->size(), 105u);
  EXPECT_EQ((*list)[0].index, 0);
  EXPECT_EQ((*list)[0].name, "Dolo 650");
  EXPECT_TRUE((*list)[0].present);
  EXPECT_FALSE((*list)[1].present) << "a switched-off medicine does not count";
  EXPECT_EQ((*list)[104].index, 104);
}

TEST_F(StarterTest, AddsThePicksOnceInOneAuditedTransaction) {
  medicine(fields("Dolo 650", "Micro Labs"));
  // Entry 0 is already there and the second 3 is a repeat, so 3 and 104 are added and two are
  // skipped.
  auto added = add_starter(app(), store_, {{0, 3, 3, 104}});
  ASSERT_TRUE(added) << refusal(added);
  EXPECT_EQ(added->added, 2);
  EXPECT_EQ(added->skipped, 2);
  EXPECT_EQ(count("SELECT count(*) FROM medicines WHERE name IN ('Combiflam', 'Accu-Chek Active Glucometer') "
                  "AND import_id IS NULL"),
            2);
  EXPECT_EQ(last_audit("medicines.starter"), R"({"added":2})");

  auto again = add_starter(app(), store_, {{3}});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->added, 0);
  EXPECT_EQ(again->skipped, 1);
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action = 'medicines.starter'"), 1)
      << "nothing new writes no entry";

  // Empty picks mean all 105 entries. Entries 0, 3 and 104 are present by now, which leaves 102.
  auto all = add_starter(app(), store_, {});
  ASSERT_TRUE(all);
  EXPECT_EQ(all->added, 102);
  EXPECT_EQ(all->skipped, 3);
  EXPECT_EQ(count("SELECT count(*) FROM medicines WHERE deleted_at IS NULL"), 105);
}

// Pick 0 is valid and 105 is one past the last index. The empty table shows that the valid pick
// was not stored either.
TEST_F(StarterTest, APickOffTheListRefusesTheWholeCall) {
  EXPECT_EQ(refusal(add_starter(app(), store_, {{0, 105}})), "That medicine is not on the list");
  EXPECT_EQ(count("SELECT count(*) FROM medicines"), 0);
}

}  // namespace
}  // namespace rv::app
