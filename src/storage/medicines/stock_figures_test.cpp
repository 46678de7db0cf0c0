// The stock kept beside the batches on a real database file: each medicine's stock, low mark and
// nearest expiry and the shop's figures follow every change of a batch or a medicine and are
// filled by their migration; the inventory's stock lists read from them answer what the
// batches give, in the search's order, whichever way they take to the page.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "storage/medicines/medicine_search_store.hpp"
#include "storage/medicines/stock_test_support.hpp"
#include "storage/migrations.hpp"

namespace rv::storage {
namespace {

// What the batches add up to, for every medicine: its stock, low mark and nearest expiry.
constexpr std::string_view kRecountSql =
    "SELECT m.id, coalesce(s.units, 0) AS units, m.reorder_units > 0 AND coalesce(s.units, 0) <= m.reorder_units AS low, "
    "s.nearest FROM medicines m LEFT JOIN (SELECT medicine_id, sum(qty_units) AS units, min(expiry) AS nearest "
    "FROM batches WHERE qty_units > 0 AND deleted_at IS NULL GROUP BY medicine_id) s ON s.medicine_id = m.id";

// The medicines whose kept stock is not what their batches add up to (a row missing on either
// side included), and whether the shop's figures are not what the medicines and batches give.
std::int64_t stock_mismatches(Db& db) {
  // The comparisons use IS NOT because nearest is NULL on both sides for a medicine without stock,
  // which must count as equal. Units are coalesced to 0 in the recount, so a medicine without a
  // kept row shows up as 0 against NULL.
  auto medicines = db.query_int(fmt::format(
      "SELECT count(*) FROM ({}) r FULL JOIN medicine_stock k ON k.medicine_id = r.id "
      "WHERE r.units IS NOT k.units OR r.low IS NOT k.low OR r.nearest IS NOT k.nearest",
      kRecountSql));
  // Counts are over live, switched-on medicines, while the values also take in switched-off ones.
  // Each batch is valued as whole packs plus the rounded-down share of the loose units: 15 units
  // in packs of 10 at 999 give 999 + 499 = 1498. A batch without a cost adds nothing to the cost.
  // The kept sums are stored in two parts, joined again here at 2^32.
  auto shop = db.query_int(fmt::format(
      "SELECT count(*) FROM stock_figures f, (SELECT count(*) AS medicines, coalesce(sum(r.low), 0) AS low, "
      "coalesce(sum(r.units = 0), 0) AS out FROM ({}) r JOIN medicines m ON m.id = r.id "
      "WHERE m.active = 1 AND m.deleted_at IS NULL) c, "
      "(SELECT coalesce(sum(b.mrp_paise * (b.qty_units / m.pack_size) + b.mrp_paise * (b.qty_units % m.pack_size) / "
      "m.pack_size), 0) AS mrp, coalesce(sum(b.cost_paise * (b.qty_units / m.pack_size) + b.cost_paise * "
      "(b.qty_units % m.pack_size) / m.pack_size), 0) AS cost FROM batches b JOIN medicines m ON m.id = b.medicine_id "
      "WHERE b.qty_units > 0 AND b.deleted_at IS NULL AND m.deleted_at IS NULL) v "
      "WHERE f.medicines <> c.medicines OR f.low <> c.low OR f.out <> c.out OR f.too_large <> 0 "
      "OR f.mrp_high * 4294967296 + f.mrp_low <> v.mrp OR f.cost_high * 4294967296 + f.cost_low <> v.cost",
      kRecountSql));
  // An ASSERT cannot be used in a function that returns a value, so a failed query is reported
  // here and the caller goes on.
  EXPECT_TRUE(medicines && shop) << (medicines ? "" : describe_storage_error(medicines.error()))
                                 << (shop ? "" : describe_storage_error(shop.error()));
  return medicines.value_or(-1) + shop.value_or(-1);
}

class StockFiguresTest : public testing::StockDbTest {};

// Each change a batch or a medicine can go through, in turn.
TEST_F(StockFiguresTest, TheKeptStockFollowsEveryChangeOfABatchOrAMedicine) {
  const RowId a = add_medicine("Azee 500");
  const RowId b = add_medicine("Dolo 650", 15);
  const RowId a1 = add_batch(a, testing::BatchSpec("A1", "2027-01-31").prices(1000, 1000).costing(700).units(7));
  const RowId b1 = add_batch(b, testing::BatchSpec("B1", "2026-03-31").prices(999, 999).units(16));
  const RowId b2 = add_batch(b, testing::BatchSpec("B2", "2027-06-30").prices(450, 450).units(5));
  ASSERT_EQ(stock_mismatches(db_), 0) << "as added";
  // The SQL goes straight to the tables, past the store functions, so a figure that only those
  // functions maintained would be caught out. The expectation does not stop the test, and the
  // later steps still run.
  const auto run = [&](std::string_view sql, const RowId& id) {
    auto done = db_.execute(sql, id.text());
    EXPECT_TRUE(done) << sql << (done ? "" : describe_storage_error(done.error()));
  };
  // Units are signed: negative takes stock from the batch, positive puts it back.
  const auto move = [&](const RowId& batch, std::int64_t units) {
    auto moved = apply_stock_move(db_, identity_, batch, {"", units, std::nullopt, StockMoveKind::Adjust});
    EXPECT_TRUE(moved) << (moved ? "" : describe_storage_error(moved.error()));
  };
  // The order matters, as each step starts from what the earlier ones left. Taking all 16 units of
  // b1 moves the nearest expiry of b from 2026-03-31 to 2027-06-30, and putting 4 back must return
  // it. Later b2 gets stock while its medicine is deleted, so bringing the medicine back must show
  // units that changed in the meantime.
  const std::vector<std::pair<const char*, std::function<void()>>> steps = {
      {"a reorder level above the stock", [&] { run("UPDATE medicines SET reorder_units = 10 WHERE id = ?1", a); }},
      {"stock taken", [&] { move(a1, -3); }},
      {"the last of a batch taken", [&] { move(b1, -16); }},
      {"stock back", [&] { move(b1, 4); }},
      {"an expiry corrected", [&] { run("UPDATE batches SET expiry = '2026-01-31' WHERE id = ?1", b2); }},
      {"a cost learnt", [&] { run("UPDATE batches SET cost_paise = 333 WHERE id = ?1", b2); }},
      {"an MRP corrected", [&] { run("UPDATE batches SET mrp_paise = 1200, sale_paise = 1200 WHERE id = ?1", a1); }},
      {"a pack size corrected", [&] { run("UPDATE medicines SET pack_size = 4 WHERE id = ?1", b); }},
      {"a batch deleted", [&] { run("UPDATE batches SET deleted_at = 5 WHERE id = ?1", b1); }},
      {"switched off", [&] { ASSERT_TRUE(update_medicine_active(db_, identity_, a, 1, false)); }},
      {"switched on", [&] { ASSERT_TRUE(update_medicine_active(db_, identity_, a, 2, true)); }},
      {"a medicine deleted", [&] { run("UPDATE medicines SET deleted_at = 7 WHERE id = ?1", b); }},
      {"stock of a deleted medicine", [&] { move(b2, 2); }},
      {"a medicine brought back", [&] { run("UPDATE medicines SET deleted_at = NULL WHERE id = ?1", b); }},
      {"a batch with stock removed outright",
       [&] {
         // The row arrives with its 9 units already in it, so the figures must follow an insert as
         // well as a stock move.
         const RowId raw = testing::put_row(db_, "batches", {{"medicine_id", a}, {"batch_no", "RAW"}, {"expiry", "2028-01-31"},
                                                             {"mrp_paise", 800}, {"sale_paise", 800}, {"qty_units", 9}});
         // Checked before the delete, because an insert and a delete that were both missed would
         // cancel out and pass the check after the step.
         EXPECT_EQ(stock_mismatches(db_), 0) << "a batch written with its stock";
         run("DELETE FROM batches WHERE id = ?1", raw);
       }},
      {"a medicine removed outright", [&] { run("DELETE FROM medicines WHERE id = ?1", add_medicine("Gone")); }},
  };
  // Comparing after each step names the change that broke the figures, and keeps a later opposite
  // change, such as stock taken and put back, from hiding it.
  for (const auto& [name, step] : steps) {
    step();
    EXPECT_EQ(stock_mismatches(db_), 0) << name;
  }
}

// A file with stock from before it was kept gets it filled by the migration.
TEST(StockFiguresMigration, FillsTheFiguresFromTheBatches) {
  rv::testing::TempDir dir;
  auto opened = open_database(dir.path() / "rivano.db", testing::kTestDbKey);
  ASSERT_TRUE(opened);
  Db& db = *opened;
  // The rows below must be in place before migration 25 runs, so the database stops just short of
  // it. This is why the test opens its own file instead of using the fixture.
  testing::migrate_before(db, 25);
  // Low holds 15 + 2 = 17 units against a level of 20. The others cover a switched-off medicine
  // with stock, one without batches and a deleted one with stock.
  const RowId low = testing::put_row(db, "medicines", {{"name", "Low"}, {"pack_size", 10}, {"reorder_units", 20}, {"active", 1}});
  const RowId off = testing::put_row(db, "medicines", {{"name", "Off"}, {"pack_size", 3}, {"active", 0}});
  testing::put_row(db, "medicines", {{"name", "Out"}, {"pack_size", 1}, {"active", 1}});
  const RowId gone = testing::put_row(db, "medicines", {{"name", "Gone"}, {"pack_size", 1}, {"active", 1}, {"deleted_at", 3}});
  int batch = 0;
  for (const auto& [medicine, qty, expiry] :
       {std::tuple{low, 15, "2026-01-31"}, {low, 2, "2027-01-31"}, {off, 7, "2026-08-31"}, {gone, 4, "2026-02-28"}}) {
    testing::put_row(db, "batches", {{"medicine_id", medicine}, {"batch_no", fmt::format("B{}", ++batch)}, {"expiry", expiry},
                                     {"mrp_paise", 999}, {"sale_paise", 999}, {"cost_paise", 500}, {"qty_units", qty}});
  }
  // The list is indexed from zero, so entry 24 is migration 25.
  ASSERT_TRUE(db.exec(migrations()[24].sql));
  EXPECT_EQ(stock_mismatches(db), 0);
  // Three counts packed into one number, 211: Low and Out are the two live, switched-on medicines,
  // one is low and one is out. Off and Gone are in none of them.
  EXPECT_EQ(*db.query_int("SELECT medicines * 100 + low * 10 + out FROM stock_figures"), 2 * 100 + 1 * 10 + 1);
}

// The lists against their conditions and order written out over the batches, for pages that
// the walk in name order reaches and pages it leaves to the matches put in order.
TEST_F(StockFiguresTest, TheStockListsAnswerWhatTheBatchesGive) {
  // Names that tie ignoring case, so the order of addition shows; some medicines switched off or
  // deleted, which no list holds.
  const char* names[] = {"alpha", "Alpha", "beta", "Gamma", "gamma", "delta", "Epsilon", "zeta", "Eta", "theta",
                         "Iota", "kappa", "Lambda", "mu"};
  int n = 0;
  for (const char* name : names) {
    auto f = fields(name);
    f.manufacturer = fmt::format("Maker {}", n);
    // A level of 30 goes to every third medicine; theta, at index 9, gets no batch and so belongs
    // to both the low and the out list.
    if (n % 3 == 0) f.reorder_units = 30;
    const RowId m = add_medicine(f);
    const int k = n++;
    // Every fourth medicine from index 1 stays without stock. The dates fall on either side of
    // today, 2026-04-01: March is expired, May is expiring.
    if (k % 4 != 1) add_batch(m, testing::BatchSpec("X", k % 3 == 0 ? "2026-03-01" : "2026-05-01").units(10 + k));
    // beta, at index 2, gets a batch expired in February beside one expiring in May, so it is in
    // both expiry lists and its nearest expiry puts it first in the expiring one. The July date
    // lies past the horizon.
    if (k % 4 == 2) add_batch(m, testing::BatchSpec("Y", k % 3 == 2 ? "2026-02-01" : "2026-07-01").units(40));
    if (k == 6) {
      ASSERT_TRUE(update_medicine_active(db_, identity_, m, 1, false));
    }
    if (k == 10) {
      ASSERT_TRUE(db_.execute("UPDATE medicines SET deleted_at = 5 WHERE id = ?1", m.text()));
    }
  }
  const std::string today = "2026-04-01", horizon = "2026-06-30";
  struct Filter {
    MedicineStockFilter filter;
    const char* condition;
    const char* order;
  };
  const char* kNearest = "(SELECT min(b.expiry) FROM batches b WHERE b.medicine_id = m.id AND b.qty_units > 0 "
                         "AND b.deleted_at IS NULL)";
  const std::string stock = "(SELECT coalesce(sum(b.qty_units), 0) FROM batches b WHERE b.medicine_id = m.id "
                            "AND b.qty_units > 0 AND b.deleted_at IS NULL)";
  // Both ends of the window are included and expired is strictly before today, so a batch expiring
  // today is expiring and not yet expired.
  const std::string expiring = "EXISTS (SELECT 1 FROM batches b WHERE b.medicine_id = m.id AND b.qty_units > 0 "
                               "AND b.deleted_at IS NULL AND b.expiry >= ?1 AND b.expiry <= ?2)";
  const std::string expired = "EXISTS (SELECT 1 FROM batches b WHERE b.medicine_id = m.id AND b.qty_units > 0 "
                              "AND b.deleted_at IS NULL AND b.expiry < ?1)";
  const std::string low = "m.reorder_units > 0 AND " + stock + " <= m.reorder_units";
  const std::string out = stock + " = 0";
  const std::string by_name = "m.name COLLATE NOCASE, m.rowid";
  const std::string by_expiry = std::string(kNearest) + ", " + by_name;
  // The filters hold bare pointers into the strings above, which must outlive them.
  const Filter filters[] = {
      {MedicineStockFilter::Low, low.c_str(), by_name.c_str()},
      {MedicineStockFilter::Out, out.c_str(), by_name.c_str()},
      {MedicineStockFilter::Expiring, expiring.c_str(), by_expiry.c_str()},
      {MedicineStockFilter::Expired, expired.c_str(), by_expiry.c_str()},
  };
  for (const Filter& f : filters) {
    std::vector<std::string> all;
    // The test ?1 <> ?2 is true for these dates; it puts both parameters in every statement, so
    // one bind works for the conditions that use one date or none.
    auto stmt = db_.prepare_uncached(fmt::format("SELECT m.id FROM medicines m WHERE m.deleted_at IS NULL "
                                                 "AND m.active = 1 AND ?1 <> ?2 AND {} ORDER BY {}",
                                                 f.condition, f.order));
    ASSERT_TRUE(stmt);
    stmt->bind_all(today, horizon);
    while (*stmt->step()) all.push_back(stmt->text(0));
    ASSERT_GT(all.size(), 1u) << static_cast<int>(f.filter);
    // With 12 live, switched-on medicines and 4 low ones, low_or_out_page walks by name for limit
    // 1 (1 × 12 / 4 = 3, under 4) and sorts the matches for limit 2 offset 1 (3 × 12 / 4 = 9).
    // Offset 40 lies past the end of every list.
    for (const auto& [limit, offset] : {std::pair{1, 0}, {2, 1}, {5, 0}, {500, 0}, {3, 40}}) {
      auto page = search_medicine_page(db_, {"", 8, f.filter, std::nullopt, today, horizon, limit, offset});
      ASSERT_TRUE(page) << describe_storage_error(page.error());
      std::vector<std::string> got;
      for (const auto& m : page->rows) got.push_back(m.id.text());
      // Clamping the offset to the list's size keeps the iterators below in range and makes the
      // expected page empty for offset 40.
      const auto from = std::min<std::size_t>(static_cast<std::size_t>(offset), all.size());
      const std::vector<std::string> want(all.begin() + static_cast<std::ptrdiff_t>(from),
                                          all.begin() + static_cast<std::ptrdiff_t>(
                                                            std::min(all.size(), from + static_cast<std::size_t>(limit))));
      EXPECT_EQ(got, want) << static_cast<int>(f.filter) << " limit " << limit << " offset " << offset;
      // The total is that of the whole list, whatever the page, even when the page is empty.
      EXPECT_EQ(page->total, static_cast<std::int64_t>(all.size())) << static_cast<int>(f.filter);
    }
  }
}

}  // namespace
}  // namespace rv::storage
