// The change mark that lets a stock import plan on a read snapshot: only a change to what the
// plan matches against sends it back to plan again under the write lock.
#include <gtest/gtest.h>

#include <functional>

#include "storage/imports/import_records.hpp"
#include "storage/imports/stock_import_store.hpp"
#include "storage/medicines/stock_test_support.hpp"
#include "storage/rows.hpp"

namespace rv::storage {
namespace {

class ImportChangeMarkTest : public testing::StockDbTest {
 protected:
  // Whether `change`, made after the mark, counts as a change of the stock's identities.
  bool changes_identities(const std::function<void()>& change) {
    auto mark = last_change_seq(db_);
    EXPECT_TRUE(mark);
    change();
    auto changed = stock_identities_changed_since(db_, mark.value_or(0));
    EXPECT_TRUE(changed);
    return changed.value_or(false);
  }
};

TEST_F(ImportChangeMarkTest, OnlyABalanceWrittenAloneLeavesThePlanStanding) {
  const RowId medicine = add_medicine("Dolo 650");
  const RowId batch = add_batch(medicine, testing::BatchSpec("B1", "2030-01-31").units(50));

  EXPECT_FALSE(changes_identities([] {}));
  // A sale or a count moves the balance alone.
  EXPECT_FALSE(changes_identities([&] {
    ASSERT_TRUE(apply_stock_move(db_, identity_, batch, {"", -5, std::nullopt, StockMoveKind::Sale}));
  }));
  // Rows of other tables (here the import's own).
  EXPECT_FALSE(changes_identities([&] {
    ASSERT_TRUE(insert_import(db_, identity_, new_row_id(), {"list.csv", "ab12", "", 1, 0, 0, 0}));
  }));

  EXPECT_TRUE(changes_identities([&] { add_medicine("Crocin"); }));
  EXPECT_TRUE(changes_identities([&] { add_batch(medicine, testing::BatchSpec("B2", "2031-01-31")); }));
  EXPECT_TRUE(changes_identities([&] {
    ASSERT_TRUE(update_batch_row(db_, identity_, batch, 3, {"B1X", "2030-01-31", std::nullopt, 10000, 10000, std::nullopt}));
  }));
  EXPECT_TRUE(changes_identities([&] { ASSERT_TRUE(soft_delete(db_, kBatchesTable, identity_, batch)); }));
  EXPECT_TRUE(changes_identities([&] { ASSERT_TRUE(update_medicine_active(db_, identity_, medicine, 1, false)); }));
}

// An undo checks and lists on a read snapshot and does so again under the lock only after a
// change that could alter them.
TEST_F(ImportChangeMarkTest, AnUndoLooksAgainOnlyAfterAChangeToWhatItChecks) {
  const RowId other = add_medicine("Dolo 650");
  const RowId other_batch = add_batch(other, testing::BatchSpec("B1", "2030-01-31").units(50));
  const RowId import_id = new_row_id();
  ASSERT_TRUE(write_stock_import(db_, identity_, import_id, {"list.csv", "ab12", "", 1, 1, 1, 20},
                                 std::vector<ImportedMedicine>{{std::nullopt, fields("Crocin")}},
                                 std::vector<ImportedBatch>{{0, {"C1", "2030-01-31", std::nullopt, 100, 100, {}}, 20}}));
  const auto imported = list_import_batches(db_, import_id);
  ASSERT_TRUE(imported && imported->size() == 1);
  const ImportBatch batch = imported->front();
  const RowId medicine = *parse_row_id(batch.medicine_id);
  const auto changes_undo = [&](const std::function<void()>& change) {
    const std::int64_t mark = last_change_seq(db_).value_or(-1);
    change();
    auto changed = import_undo_changed_since(db_, import_id, mark);
    EXPECT_TRUE(changed);
    return changed.value_or(false);
  };
  const StockReference elsewhere{"sales", new_row_id().text()};

  EXPECT_FALSE(changes_undo([] {}));
  EXPECT_FALSE(changes_undo([&] {
    ASSERT_TRUE(apply_stock_move(db_, identity_, other_batch, {"", -5, elsewhere, StockMoveKind::Sale}));
  }));
  EXPECT_FALSE(changes_undo([&] { add_medicine("Crocin Advance"); }));

  EXPECT_TRUE(changes_undo([&] {
    ASSERT_TRUE(apply_stock_move(db_, identity_, batch.id, {"", -1, elsewhere, StockMoveKind::Sale}));
  }));
  EXPECT_TRUE(changes_undo([&] { add_batch(medicine, testing::BatchSpec("P1", "2031-01-31")); }));
  EXPECT_TRUE(changes_undo([&] { ASSERT_TRUE(update_medicine_active(db_, identity_, medicine, 1, false)); }));
  EXPECT_TRUE(changes_undo([&] {
    ASSERT_TRUE(update_row(db_, kImportsTable, identity_, import_id, std::nullopt, {{"undone_at", 1}}));
  }));
  for (const std::string_view table : {"purchase_order_lines", "stock_count_lines"}) {
    EXPECT_TRUE(changes_undo([&] {
      ASSERT_TRUE(append_change_log(db_, identity_, table, new_row_id(), ChangeOp::Insert, {}));
    })) << table;
  }
}

}  // namespace
}  // namespace rv::storage
