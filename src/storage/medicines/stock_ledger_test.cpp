/*
 * Exercises the stock ledger against a migrated database, mostly by making moves through the
 * public functions and then reading the tables with plain SQL. The fixture adds one medicine
 * before each test and offers short helpers for a move, a balance and the ledger's sum and row
 * count. The recurring check is that a batch's balance equals the sum of its moves. Where the
 * functions would refuse or could not produce a row, the tests write it straight into stock_moves.
 */
#include "storage/medicines/stock_ledger.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "storage/medicines/stock_test_support.hpp"

namespace rv::storage {
namespace {

// Each test starts with one medicine and no batches.
class StockLedgerTest : public testing::StockDbTest {
 protected:
  // Flattens the outcome to one text, so a single comparison covers both that a move was refused
  // and why; a move that went through gives "<moved>", which matches no expected message.
  std::string refusal(const StorageResult<std::int64_t>& moved) {
    if (moved) return "<moved>";
    if (moved.error().kind != StorageErrorKind::Domain) return describe_storage_error(moved.error());
    return moved.error().domain->text;
  }
  // The fixed reason "counted" is what the ledger query in the balance test looks for, so the two
  // have to change together.
  StorageResult<std::int64_t> move(const RowId& batch, std::int64_t qty,
                                   StockMoveKind kind = StockMoveKind::Adjust) {
    return apply_stock_move(db_, identity_, batch, {"counted", qty, std::nullopt, kind});
  }
  std::int64_t balance(const RowId& batch) {
    return scalar("SELECT qty_units FROM batches WHERE id = ?1", batch);
  }
  // sum() over no rows is NULL in SQL; coalesce makes it 0, so a batch without moves can be
  // compared with its balance too.
  std::int64_t ledger_sum(const RowId& batch) {
    return scalar("SELECT coalesce(sum(qty_units), 0) FROM stock_moves WHERE batch_id = ?1", batch);
  }
  std::int64_t moves(const RowId& batch) {
    return scalar("SELECT count(*) FROM stock_moves WHERE batch_id = ?1", batch);
  }

  // Stops here if the base set-up failed, since adding a medicine needs the open database.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StockDbTest::SetUp());
    medicine_ = add_medicine("Dolo 650");
  }

  RowId medicine_;
};

TEST_F(StockLedgerTest, ZeroIsRefusedBeforeAnythingIsRead) {
  // The id belongs to no batch, so a lookup made before the quantity check would answer NotFound
  // instead.
  EXPECT_EQ(refusal(move(new_row_id(), 0)), "Quantity can't be zero");
}

TEST_F(StockLedgerTest, StockNeverGoesBelowZero) {
  RowId batch = add_batch(medicine_, testing::BatchSpec("B1", "2030-01-31").units(5));
  EXPECT_EQ(refusal(move(batch, -6)), "Only 5 in stock in this batch");
  EXPECT_EQ(balance(batch), 5);
  // The one row is the opening move of 5; the refused move left none.
  EXPECT_EQ(moves(batch), 1);

  // Taking exactly what is left is allowed: 5 - 5 = 0. The -1 stands for a failed move, which no
  // balance can equal.
  ASSERT_EQ(move(batch, -5).value_or(-1), 0);
  EXPECT_EQ(scalar("SELECT balance_after FROM stock_moves WHERE batch_id = ?1 "
                   "ORDER BY rowid DESC LIMIT 1", batch), 0);
  EXPECT_EQ(ledger_sum(batch), balance(batch));
}

TEST_F(StockLedgerTest, EachMoveWritesBalanceAndLedgerTogether) {
  RowId batch = add_batch(medicine_, testing::BatchSpec("B1", "2030-01-31"));
  EXPECT_EQ(balance(batch), 0) << "a new batch starts empty";
  const std::int64_t v0 = scalar("SELECT version FROM batches WHERE id = ?1", batch);
  // The balance runs 0, 40, 25, 28, 0, so it ends where it began and only the ledger and the
  // version show that four moves took place.
  for (std::int64_t qty : {40, -15, 3, -28}) ASSERT_TRUE(move(batch, qty));
  EXPECT_EQ(balance(batch), 0);
  EXPECT_EQ(ledger_sum(batch), balance(batch));
  EXPECT_EQ(scalar("SELECT version FROM batches WHERE id = ?1", batch), v0 + 4);
  // The subquery checks that the medicine in each ledger row is the batch's own, which the caller
  // of a move never passes.
  EXPECT_EQ(scalar("SELECT count(*) FROM stock_moves WHERE batch_id = ?1 AND medicine_id = "
                   "(SELECT medicine_id FROM batches WHERE id = ?1) AND ref_entity IS NULL "
                   "AND ref_id IS NULL AND reason = 'counted'", batch), 4);
}

TEST_F(StockLedgerTest, ReferenceIsStoredAsEntityAndId) {
  RowId batch = add_batch(medicine_, testing::BatchSpec("B1", "2030-01-31").units(5));
  ASSERT_TRUE(apply_stock_move(db_, identity_, batch,
                               {"", -2, StockReference{"sales", "bill-1"}, StockMoveKind::Sale}));
  auto row = db_.query_row("SELECT kind, ref_entity, ref_id FROM stock_moves WHERE batch_id = ?1 "
                           "ORDER BY rowid DESC LIMIT 1", batch.text());
  // Two things can be missing: the query may fail, or it may succeed without a row.
  ASSERT_TRUE(row && *row);
  EXPECT_EQ((*row)->text(0), "sale");
  EXPECT_EQ((*row)->text(1), "sales");
  EXPECT_EQ((*row)->text(2), "bill-1");
}

// A soft-deleted batch still has its row, so this shows that the lookup goes by deleted_at and not
// just by the id.
TEST_F(StockLedgerTest, MissingDeletedAndOverflowingMovesAreRefused) {
  RowId batch = add_batch(medicine_, testing::BatchSpec("B1", "2030-01-31").units(5));
  ASSERT_TRUE(soft_delete(db_, kBatchesTable, identity_, batch));
  auto gone = move(batch, 1);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().kind, StorageErrorKind::NotFound);
  EXPECT_EQ(gone.error().text, "batch");

  RowId full = add_batch(medicine_, testing::BatchSpec("B2", "2030-01-31"));
  // From 0 the largest 64-bit value still fits, so this move passes and the next unit is the one
  // that overflows.
  ASSERT_TRUE(move(full, std::numeric_limits<std::int64_t>::max()));
  EXPECT_EQ(refusal(move(full, 1)), "Quantity is too large");
}

// The number comes back in lower case because the ledger stores it as given. The version is still
// 1 because no units were asked for, and so no move has raised it.
TEST_F(StockLedgerTest, BatchReadsBackWithoutCostWhenNoneWasEntered) {
  RowId batch = add_batch(medicine_, testing::BatchSpec("ab1", "2030-01-31").prices(12000, 11000));
  auto read = get_batch(db_, batch);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->medicine_id, medicine_);
  EXPECT_EQ(read->batch_no, "ab1");
  EXPECT_EQ(read->mrp, 12000);
  EXPECT_EQ(read->sale, 11000);
  EXPECT_FALSE(read->cost.has_value());
  EXPECT_FALSE(read->mfg_date.has_value());
  EXPECT_EQ(read->qty_units, 0);
  EXPECT_EQ(read->version, 1);
}

TEST_F(StockLedgerTest, BatchIdentityIsNumberIgnoringCaseAndMrp) {
  // The same number at 12100 instead of 12000 counts as a different batch, and so does the same
  // number and MRP under another medicine.
  RowId batch = add_batch(medicine_, testing::BatchSpec("ab1", "2030-01-31").prices(12000, 12000));
  EXPECT_EQ(find_batch_by_identity(db_, medicine_, "AB1", 12000, std::nullopt).value(), batch);
  EXPECT_FALSE(find_batch_by_identity(db_, medicine_, "AB1", 12100, std::nullopt).value());
  EXPECT_FALSE(find_batch_by_identity(db_, medicine_, "AB1", 12000, batch).value());
  EXPECT_FALSE(find_batch_by_identity(db_, add_medicine("Other"), "AB1", 12000, std::nullopt).value());

  // Differs from the stored batch in letter case and expiry only, so the clash shows that neither
  // makes a batch distinct to the index.
  NewBatch twin{"AB1", "2031-01-31", std::nullopt, 12000, 12000, std::nullopt};
  auto clash = insert_batch(db_, identity_, medicine_, twin, std::nullopt);
  ASSERT_FALSE(clash) << "the unique index is the last guard";
  EXPECT_NE(clash.error().text.find("UNIQUE"), std::string::npos);
}

TEST_F(StockLedgerTest, BatchEditChecksTheVersionAndKeepsTheBalance) {
  RowId batch = add_batch(medicine_, testing::BatchSpec("B1", "2030-01-31").units(7));
  // Read rather than assumed: the opening move of 7 has already raised the version, which also
  // makes version - 1 a real earlier version.
  const std::int64_t version = get_batch(db_, batch)->version;
  NewBatch edit{"B1X", "2031-06-30", "2029-06-30", 15000, 14000, 9000};
  auto stale = update_batch_row(db_, identity_, batch, version - 1, edit);
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error().kind, StorageErrorKind::Conflict);
  ASSERT_TRUE(update_batch_row(db_, identity_, batch, version, edit));
  auto read = get_batch(db_, batch);
  EXPECT_EQ(read->batch_no, "B1X");
  EXPECT_EQ(read->mfg_date, "2029-06-30");
  EXPECT_EQ(read->cost, 9000);
  // The edit changed every price and date, but the 7 units are still there because an edit carries
  // no quantity.
  EXPECT_EQ(read->qty_units, 7);
  EXPECT_EQ(read->version, version + 1);
}

TEST_F(StockLedgerTest, BatchesComeFirstExpiryFirst) {
  RowId later = add_batch(medicine_, testing::BatchSpec("LATER", "2031-01-31").units(1));
  RowId expired = add_batch(medicine_, testing::BatchSpec("EXPIRED", "2020-01-31").units(1));
  RowId empty = add_batch(medicine_, testing::BatchSpec("EMPTY", "2025-01-31"));
  RowId older_twin = add_batch(medicine_, testing::BatchSpec("TWIN-A", "2031-01-31").units(1));
  // The twin was inserted last but is made the older of the two that expire on 2031-01-31, so
  // insertion order alone would give the wrong list.
  set_created_at(kBatchesTable, older_twin, 1);
  set_created_at(kBatchesTable, later, 2);

  auto ids = [](const std::vector<Batch>& batches) {
    std::vector<RowId> out;
    for (const Batch& b : batches) out.push_back(b.id);
    return out;
  };
  // Without empty batches EMPTY is missing; with them it takes its place by date, between 2020 and
  // 2031. The expired batch is listed in both cases.
  EXPECT_EQ(ids(*list_medicine_batches(db_, medicine_, false)),
            (std::vector<RowId>{expired, older_twin, later}));
  EXPECT_EQ(ids(*list_medicine_batches(db_, medicine_, true)),
            (std::vector<RowId>{expired, empty, older_twin, later}));
}

// The user is set only while the batch and its opening move are written, so the opening move has a
// name and the move of -1 has none.
TEST_F(StockLedgerTest, LedgerListsNewestFirstWithTheMover) {
  RowId user = put("users", {{"username", "asha"}, {"display_name", "Asha"}, {"role", "store"}});
  identity_.created_by = user;
  RowId batch = add_batch(medicine_, testing::BatchSpec("B1", "2030-01-31").units(10));
  identity_.created_by.reset();
  ASSERT_TRUE(move(batch, -1));
  // Two rows at one instant: the later insert comes first.
  for (int i = 0; i < 2; ++i) {
    // Written past the ledger functions to control created_at; the large value puts both rows
    // ahead of the two real moves.
    put("stock_moves", {{"batch_id", batch.text()}, {"medicine_id", medicine_.text()},
                        {"kind", "adjust"}, {"qty_units", 1}, {"balance_after", 10 + i},
                        {"reason", std::to_string(i)}, {"created_at", 4'000'000'000'000}});
  }
  auto moves = list_medicine_stock_moves(db_, medicine_, 10);
  ASSERT_TRUE(moves);
  ASSERT_EQ(moves->size(), 4u);
  EXPECT_EQ((*moves)[0].reason, "1");
  EXPECT_EQ((*moves)[1].reason, "0");
  EXPECT_EQ((*moves)[2].kind, StockMoveKind::Adjust);
  EXPECT_FALSE((*moves)[2].by_name.has_value());
  EXPECT_EQ((*moves)[3].kind, StockMoveKind::Opening);
  EXPECT_EQ((*moves)[3].by_name, "Asha");
  EXPECT_EQ((*moves)[3].batch_no, "B1");
  EXPECT_EQ((*moves)[3].balance_after, 10);
  EXPECT_EQ(list_medicine_stock_moves(db_, medicine_, 3)->size(), 3u);
}

TEST_F(StockLedgerTest, AnUnknownStoredKindFailsTheRead) {
  RowId batch = add_batch(medicine_, testing::BatchSpec("B1", "2030-01-31"));
  // With its check constraints on, the table would refuse the kind "gift", and the read could not
  // be tested.
  ASSERT_TRUE(db_.exec("PRAGMA ignore_check_constraints = ON"));
  put("stock_moves", {{"batch_id", batch.text()}, {"medicine_id", medicine_.text()},
                      {"kind", "gift"}, {"qty_units", 1}, {"balance_after", 1}});
  auto moves = list_medicine_stock_moves(db_, medicine_, 10);
  ASSERT_FALSE(moves);
  ASSERT_TRUE(moves.error().domain.has_value());
  EXPECT_EQ(moves.error().domain->text, "stock move gift");
}

// Covers each kind both ways, so a text out of step with the enum or a duplicate shows up; "Sale"
// fails because the match is exact.
TEST(StockMoveKind, TextsRoundTrip) {
  for (StockMoveKind kind : kAllStockMoveKinds) {
    EXPECT_EQ(parse_stock_move_kind(stock_move_kind_text(kind)).value(), kind);
  }
  EXPECT_EQ(stock_move_kind_text(StockMoveKind::WriteOff), "write_off");
  EXPECT_FALSE(parse_stock_move_kind("Sale"));
}

}  // namespace
}  // namespace rv::storage
