// An undo checked on a read snapshot meets what the counter and the back office write before it
// takes the write lock: what moved in between is found again under the lock, so no stock is
// taken out that was sold meanwhile and no medicine is removed that was bought meanwhile.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/base/guards.hpp"
#include "app/base/test_app_state.hpp"
#include "app/import/stock_import.hpp"
#include "storage/imports/import_records.hpp"
#include "storage/imports/stock_import_store.hpp"
#include "storage/medicines/stock_ledger.hpp"
#include "test_support/temp_dir.hpp"

namespace rv::app {
namespace {

class UndoAfterSnapshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    actor_.user_id = storage::new_row_id();
    actor_.role = domain::Role::Admin;
    actor_.identity = app_->identity;
    actor_.identity.created_by = actor_.user_id;
    // Crocin and Dolo 650 came in with the list, 20 and 10 tablets.
    storage::MedicineFields crocin = fields("Crocin"), dolo = fields("Dolo 650");
    with_db([&](storage::Db& db) {
      ASSERT_TRUE(storage::write_stock_import(
          db, app_->identity, import_id_, {"list.csv", "ab12", "", 2, 2, 2, 30},
          std::vector<storage::ImportedMedicine>{{std::nullopt, crocin}, {std::nullopt, dolo}},
          std::vector<storage::ImportedBatch>{{0, {"C1", "2030-01-31", std::nullopt, 100, 100, {}}, 20},
                                              {1, {"D1", "2030-01-31", std::nullopt, 100, 100, {}}, 10}}));
    });
  }

  static storage::MedicineFields fields(std::string name) {
    storage::MedicineFields f;
    f.name = std::move(name);
    f.product_type = "medicine";
    f.pack_unit = "strip";
    f.pack_size = 10;
    return f;
  }

  void with_db(const std::function<void(storage::Db&)>& work) {
    auto db = lock_db(*app_);
    ASSERT_TRUE(db);
    work(**db);
  }
  std::int64_t count(std::string_view sql) {
    std::int64_t n = -1;
    with_db([&](storage::Db& db) { n = db.query_int(sql).value_or(-1); });
    return n;
  }
  std::string imported(std::string_view column, std::string_view batch_no) {
    std::string value;
    with_db([&](storage::Db& db) {
      value = db.query_text(fmt::format("SELECT {} FROM batches WHERE batch_no = ?1", column), batch_no)
                  .value_or(std::nullopt)
                  .value_or("");
    });
    return value;
  }

  rv::testing::TempDir dir_;
  std::shared_ptr<AppState> app_ = testing::make_test_app_state(dir_.path());
  Actor actor_;
  storage::RowId import_id_ = storage::new_row_id();
};

TEST_F(UndoAfterSnapshotTest, WhatMovedAfterTheChecksIsFoundUnderTheLock) {
  auto check = check_undo_on_snapshot(*app_, import_id_);
  ASSERT_TRUE(check && check->inputs);
  // A tablet of Crocin sold at the counter after the checks.
  with_db([&](storage::Db& db) {
    const auto batch = storage::parse_row_id(db.query_text("SELECT id FROM batches WHERE batch_no = 'C1'")->value());
    ASSERT_TRUE(storage::apply_stock_move(db, app_->identity, *batch,
                                          {"", -1, storage::StockReference{"sales", storage::new_row_id().text()},
                                           storage::StockMoveKind::Sale}));
  });
  auto undone = write_undo(*app_, actor_, import_id_, std::move(*check));
  ASSERT_FALSE(undone);
  EXPECT_EQ(undone.error().message,
            "Can't undo: stock from this import has been sold or adjusted since (Crocin). Correct those medicines by "
            "hand instead.");
  // Nothing was taken out: the 19 left stay, and the import stands.
  EXPECT_EQ(imported("qty_units", "C1"), "19");
  EXPECT_EQ(count("SELECT count(*) FROM stock_moves WHERE reason = 'Import undone'"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM imports WHERE undone_at IS NULL"), 1);
}

TEST_F(UndoAfterSnapshotTest, AMedicineBoughtAfterTheChecksStays) {
  auto check = check_undo_on_snapshot(*app_, import_id_);
  ASSERT_TRUE(check && check->inputs);
  ASSERT_EQ(check->inputs->undo.medicines.size(), 2u);
  // A strip of Dolo 650 bought from a supplier after the checks.
  with_db([&](storage::Db& db) {
    const auto dolo = storage::parse_row_id(db.query_text("SELECT id FROM medicines WHERE name = 'Dolo 650'")->value());
    auto bought = storage::insert_batch(db, app_->identity, *dolo, {"P1", "2031-01-31", std::nullopt, 100, 100, {}},
                                        std::nullopt);
    ASSERT_TRUE(bought);
    ASSERT_TRUE(storage::apply_stock_move(db, app_->identity, *bought,
                                          {"", 10, std::nullopt, storage::StockMoveKind::Purchase}));
  });
  ASSERT_TRUE(write_undo(*app_, actor_, import_id_, std::move(*check)));
  // Both imported batches are gone; Dolo 650 and its bought strip stay, Crocin goes.
  EXPECT_EQ(count("SELECT count(*) FROM batches WHERE deleted_at IS NULL AND import_id IS NOT NULL"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM medicines WHERE deleted_at IS NULL AND name = 'Dolo 650'"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM medicines WHERE deleted_at IS NULL AND name = 'Crocin'"), 0);
  EXPECT_EQ(imported("qty_units", "P1"), "10");
}

TEST_F(UndoAfterSnapshotTest, AnUndoThatWentFirstIsNotDoneTwice) {
  auto check = check_undo_on_snapshot(*app_, import_id_);
  ASSERT_TRUE(check && check->inputs);
  ASSERT_TRUE(undo_import(*app_, actor_, {import_id_}));
  auto again = write_undo(*app_, actor_, import_id_, std::move(*check));
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message, "This import was already undone");
  EXPECT_EQ(count("SELECT count(*) FROM stock_moves WHERE reason = 'Import undone'"), 2);
}

}  // namespace
}  // namespace rv::app
