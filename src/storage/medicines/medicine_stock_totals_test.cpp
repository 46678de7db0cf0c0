// The kept stock and values of each medicine against the sum of its batches, after every kind
// of write the program makes to batches, and the readers of the kept figures around expiry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/imports/import_records.hpp"
#include "storage/imports/stock_import_store.hpp"
#include "storage/medicines/stock_summary.hpp"
#include "storage/medicines/stock_test_support.hpp"
#include "storage/migrations.hpp"
#include "storage/purchases/reorder_store.hpp"

namespace rv::storage {
namespace {

// Each medicine's stock and values as the batches give them, one batch's value truncated at a
// time; and the same as kept, leaving out medicines whose figures have all come back to 0.
constexpr std::string_view kSummedSql =
    "SELECT m.id || ' ' || sum(b.qty_units) || ' ' || "
    "sum(b.mrp_paise * (b.qty_units / m.pack_size) + b.mrp_paise * (b.qty_units % m.pack_size) / m.pack_size) "
    "|| ' ' || sum(coalesce(b.cost_paise * (b.qty_units / m.pack_size) + "
    "b.cost_paise * (b.qty_units % m.pack_size) / m.pack_size, 0)) "
    "FROM batches b JOIN medicines m ON m.id = b.medicine_id WHERE b.qty_units > 0 AND b.deleted_at IS NULL "
    "GROUP BY m.id ORDER BY m.id";
// The summed query has no group for a medicine whose batches are all empty or deleted, so a kept
// row of zeros has to be left out here or the two lists would differ.
constexpr std::string_view kKeptSql =
    "SELECT medicine_id || ' ' || units || ' ' || value_mrp || ' ' || value_cost FROM medicine_stock_totals "
    "WHERE units <> 0 OR value_mrp <> 0 OR value_cost <> 0 ORDER BY medicine_id";

// Gives the first column of each row as text. A statement that does not prepare fails the test and
// yields an empty list.
std::vector<std::string> texts(Db& db, std::string_view sql) {
  std::vector<std::string> rows;
  auto stmt = db.prepare_uncached(sql);
  EXPECT_TRUE(stmt) << sql;
  if (!stmt) return rows;
  while (*stmt->step()) rows.push_back(stmt->text(0));
  return rows;
}

class MedicineStockTotalsTest : public testing::StockDbTest {
 protected:
  // Both queries order by medicine id, so equal figures give equal lists. The argument only names
  // the step in the failure message.
  void expect_kept(const std::string& after) {
    EXPECT_EQ(texts(db_, kKeptSql), texts(db_, kSummedSql)) << "after " << after;
  }
  // The units are a signed change. A failed ASSERT leaves only this helper, so the calling test
  // still goes on to its next check.
  void move(const RowId& batch, std::int64_t units, StockMoveKind kind) {
    auto moved = apply_stock_move(db_, identity_, batch, {"", units, std::nullopt, kind});
    ASSERT_TRUE(moved) << describe_storage_error(moved.error());
  }
};

// The steps build on each other: every write starts from the stock the earlier ones left, so
// moving or dropping one changes what the later ones exercise. The comparison runs after each,
// which pins a drift to the write that caused it.
TEST_F(MedicineStockTotalsTest, KeptFiguresFollowEveryWriteToBatches) {
  const RowId a = add_medicine("A", 10);
  const RowId b = add_medicine("B", 3);
  const RowId a1 = add_batch(a, testing::BatchSpec("A1", "2027-01-31").prices(1000, 900).costing(777).units(15));
  // Chosen so that truncation shows: 7 units in packs of 10 at 999 are 6993 / 10 = 699. This batch
  // has no cost, which has to count as 0 and not turn the medicine's whole cost into NULL.
  const RowId a2 = add_batch(a, testing::BatchSpec("A2", "2026-01-31").prices(999, 999).units(7));
  const RowId b1 = add_batch(b, testing::BatchSpec("B1", "2027-05-31").prices(301, 301).costing(3).units(0));
  expect_kept("openings and an empty batch");

  // Running balances: a1 goes 15, 11, 12; a2 goes 7, 4, 3, 0; b1 goes 0, 31, 29, 34. So one batch
  // starts from nothing and another ends there.
  const struct {
    const char* name;
    RowId batch;
    std::int64_t units;
    StockMoveKind kind;
  } moves[] = {
      {"a bill", a1, -4, StockMoveKind::Sale},
      {"a return", a1, 1, StockMoveKind::SaleReturn},
      {"a purchase into an empty batch", b1, 31, StockMoveKind::Purchase},
      {"a purchase return", b1, -2, StockMoveKind::PurchaseReturn},
      {"an adjustment", a2, -3, StockMoveKind::Adjust},
      {"a write-off", a2, -1, StockMoveKind::WriteOff},
      {"a count", b1, 5, StockMoveKind::Count},
      {"a batch moved to 0", a2, -3, StockMoveKind::Sale},
  };
  for (const auto& m : moves) {
    move(m.batch, m.units, m.kind);
    expect_kept(m.name);
  }

  auto version = db_.query_int("SELECT version FROM batches WHERE id = ?1", a1.text());
  ASSERT_TRUE(version);
  ASSERT_TRUE(update_batch_row(db_, identity_, a1, *version, {"A1", "2027-01-31", std::nullopt, 1234, 1000, std::nullopt}));
  expect_kept("new prices and no cost");
  // From here on most writes are plain SQL, so the kept figures have to follow the tables
  // themselves and not only the store functions. No batch row changes in this one, yet a1's 12
  // units turn from one pack and 2 loose into three whole packs.
  ASSERT_TRUE(db_.execute("UPDATE medicines SET pack_size = 4 WHERE id = ?1", a.text()));
  expect_kept("a new pack size");
  ASSERT_TRUE(db_.execute("UPDATE batches SET deleted_at = 1 WHERE id = ?1", b1.text()));
  expect_kept("a soft-deleted batch");
  // The 12 units have to leave A and arrive at B, valued there by B's pack of 3, as four packs
  // instead of three.
  ASSERT_TRUE(db_.execute("UPDATE batches SET medicine_id = ?1 WHERE id = ?2", b.text(), a1.text()));
  expect_kept("a batch moved to another medicine");
  const RowId b2 = add_batch(b, testing::BatchSpec("B2", "2027-05-31").prices(50, 50).units(0));
  ASSERT_TRUE(db_.execute("UPDATE batches SET qty_units = 9 WHERE id = ?1", b2.text()));
  expect_kept("a balance written by hand");
  ASSERT_TRUE(db_.execute("DELETE FROM batches WHERE id = ?1", b2.text()));
  expect_kept("a batch deleted outright");
}

TEST_F(MedicineStockTotalsTest, AnImportAndItsUndo) {
  const RowId known = add_medicine("Known", 10);
  add_batch(known, testing::BatchSpec("K1", "2027-01-31").prices(500, 500).costing(400).units(20));
  MedicineFields fresh = fields("Fresh", 5);
  const std::vector<ImportedMedicine> medicines = {{known, {}}, {std::nullopt, fresh}};
  // The leading number is a position in the medicines list: K2 goes to the known medicine and F1
  // to the new one.
  const std::vector<ImportedBatch> batches = {
      {0, {"K2", "2027-03-31", std::nullopt, 600, 600, 450}, 13},
      {1, {"F1", "2027-04-30", std::nullopt, 250, 250, std::nullopt}, 8},
  };
  const RowId import_id = new_row_id();
  ASSERT_TRUE(write_stock_import(db_, identity_, import_id, {"list.csv", "ab", "Agency", 2, 1, 2, 21}, medicines,
                                 batches));
  expect_kept("an import");
  // Two rows show that both medicines hold stock, so the comparison above did not pass on two
  // empty lists.
  EXPECT_EQ(texts(db_, kKeptSql).size(), 2U);

  auto imported = list_import_batches(db_, import_id);
  auto created = list_import_medicines_without_batches(db_, import_id);
  ASSERT_TRUE(imported && created);
  ASSERT_TRUE(undo_stock_import(db_, identity_, {*imported, import_id, *created}, 1));
  expect_kept("the import undone");
  // Only K1 is left: 20 units are two packs, 2 × 500 = 1000 and 2 × 400 = 800.
  EXPECT_EQ(texts(db_, kKeptSql), (std::vector<std::string>{known.text() + " 20 1000 800"}));
}

TEST_F(MedicineStockTotalsTest, TheMigrationKeepsTheBatchesThereAre) {
  auto opened = open_database(dir_.path() / "older.db", testing::kTestDbKey);
  ASSERT_TRUE(opened);
  Db older = std::move(*opened);
  const auto list = migrations();
  // Stops one short, so that the batches below exist before the last migration runs and it has to
  // work out their figures itself. This rests on the migration that fills medicine_stock_totals
  // being the last in the list.
  for (std::size_t i = 0; i + 1 < list.size(); ++i) ASSERT_TRUE(older.exec(list[i].sql)) << list[i].name;
  const RowId m = testing::put_row(older, "medicines", {{"name", "M"}, {"name_key", "m"}, {"pack_size", 3}});
  const RowId n = testing::put_row(older, "medicines", {{"name", "N"}, {"name_key", "n"}, {"pack_size", 1}});
  const struct {
    RowId medicine;
    std::int64_t units;
    // The deleted batch of 100 and the empty one of N have to stay out of the result, which leaves
    // 7 + 5 = 12 units for M alone.
    std::optional<std::int64_t> deleted_at;
  } batches[] = {{m, 7, std::nullopt}, {m, 5, std::nullopt}, {m, 100, 1}, {n, 0, std::nullopt}};
  int no = 0;
  for (const auto& b : batches) {
    testing::put_row(older, "batches",
                     {{"medicine_id", b.medicine}, {"batch_no", "B" + std::to_string(++no)}, {"expiry", "2027-01-31"},
                      {"mrp_paise", 101}, {"sale_paise", 101}, {"cost_paise", 37}, {"qty_units", b.units},
                      {"deleted_at", b.deleted_at ? SqlValue{*b.deleted_at} : SqlValue{}}});
  }
  ASSERT_TRUE(older.exec(list.back().sql));
  // 101×7/3 = 202 + 33 = 235, 101×5/3 = 101 + 67 = 168; cost 74 + 12 = 86 and 37 + 24 = 61.
  EXPECT_EQ(texts(older, kKeptSql), (std::vector<std::string>{m.text() + " 12 403 147"}));
  EXPECT_EQ(texts(older, kKeptSql), texts(older, kSummedSql));
}

TEST_F(MedicineStockTotalsTest, ReadersAnswerAlikeAcrossTheDayAnExpiryEnds) {
  const RowId m = add_medicine("M", 10);
  ASSERT_TRUE(db_.execute("UPDATE medicines SET reorder_units = 100 WHERE id = ?1", m.text()));
  add_batch(m, testing::BatchSpec("M1", "2026-03-15").prices(100, 100).units(20));
  add_batch(m, testing::BatchSpec("M2", "2026-09-30").prices(100, 100).units(5));
  add_batch(m, testing::BatchSpec("M3", "2026-01-31").prices(100, 100).units(40));

  const struct {
    std::string_view today;
    std::int64_t unexpired;
    std::int64_t expiring;
    std::int64_t expired;
  } days[] = {{"2026-03-15", 25, 1, 1}, {"2026-03-16", 5, 0, 1}, {"2026-01-31", 65, 1, 0}};
  // The low-stock list counts unexpired units only, while the summary's low and value use all 65.
  // Expiring and expired count medicines, not batches: on 2026-03-16 both M1 and M3 have expired,
  // yet the answer is 1. On 2026-01-31 M3 is in its last day and still counts as unexpired, so all
  // 65 units do.
  for (const auto& day : days) {
    auto low = query_low_stock(db_, day.today, std::nullopt);
    ASSERT_TRUE(low) << describe_storage_error(low.error());
    ASSERT_EQ(low->size(), 1U) << day.today;
    EXPECT_EQ((*low)[0].stock_units, day.unexpired) << day.today;

    auto s = read_stock_summary(db_, day.today, "2026-06-30");
    ASSERT_TRUE(s) << describe_storage_error(s.error());
    EXPECT_EQ(s->expiring, day.expiring) << day.today;
    EXPECT_EQ(s->expired, day.expired) << day.today;
    EXPECT_EQ(s->low, 1) << "65 units kept, expired ones included";
    EXPECT_EQ(s->out, 0);
    // Two packs, half a pack and four packs at 100 each: 200 + 50 + 400.
    EXPECT_EQ(s->value_mrp, 650);
  }
}

TEST_F(MedicineStockTotalsTest, AKeptFigureBeyond64BitsIsRefusedAsTheBatchesWouldBe) {
  const RowId m = add_medicine("Huge", 1);
  // 2^40 units at 10^9 come to about 1.1 × 10^21, past the 64-bit limit of about 9.2 × 10^18,
  // where SQLite's integer arithmetic goes over to a real. The small batch added next does not
  // bring the sum back to an integer.
  add_batch(m, testing::BatchSpec("H1", "2027-01-31").prices(1'000'000'000, 1'000'000'000).units(std::int64_t{1} << 40));
  add_batch(m, testing::BatchSpec("H2", "2027-01-31").prices(1, 1).units(1));
  EXPECT_EQ(*db_.query_int("SELECT typeof(value_mrp) = 'real' FROM medicine_stock_totals"), 1);
  auto s = read_stock_summary(db_, "2026-03-15", "2026-06-30");
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().domain->text, "Amount is too large");
}

// The readers go by index ranges and the kept table, never through every batch.
TEST_F(MedicineStockTotalsTest, ReadersScanNoBatches) {
  const RowId m = add_medicine("M", 10);
  add_batch(m, testing::BatchSpec("M1", "2026-03-15").prices(100, 100).units(20));
  ASSERT_TRUE(db_.exec("ANALYZE"));
  std::vector<std::string> ran;
  // Set only after the test data is written, so the list holds just what the two readers run. The
  // expanded text has the bound values written in, so it can be explained later without binding
  // anything; it is SQLite's memory and has to be released with sqlite3_free.
  sqlite3_trace_v2(
      db_.raw(), SQLITE_TRACE_STMT,
      [](unsigned, void* out, void* stmt, void*) {
        char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(stmt));
        if (sql != nullptr) static_cast<std::vector<std::string>*>(out)->emplace_back(sql);
        sqlite3_free(sql);
        return 0;
      },
      &ran);
  ASSERT_TRUE(query_low_stock(db_, "2026-03-15", std::nullopt));
  ASSERT_TRUE(read_stock_summary(db_, "2026-03-15", "2026-06-30"));
  // Tracing has to stop before the loop, or the EXPLAIN statements would be appended to the list
  // while it is being walked.
  sqlite3_trace_v2(db_.raw(), 0, nullptr, nullptr);
  // Without a minimum, an empty trace would pass the loop unchecked.
  ASSERT_GE(ran.size(), 4U);
  for (const std::string& sql : ran) {
    if (sql.find("batches") == std::string::npos) continue;
    auto plan = db_.prepare_uncached("EXPLAIN QUERY PLAN " + sql);
    ASSERT_TRUE(plan) << sql;
    // Column 3 of EXPLAIN QUERY PLAN is the readable detail, where SCAN means a walk through the
    // whole table or index and SEARCH a lookup by key or range. Both the alias b and the table
    // name are looked for.
    std::string details;
    while (*plan->step()) details += plan->text(3) + "; ";
    EXPECT_EQ(details.find("SCAN b"), std::string::npos) << sql << " -> " << details;
    EXPECT_EQ(details.find("SCAN batches"), std::string::npos) << sql << " -> " << details;
  }
}

}  // namespace
}  // namespace rv::storage
