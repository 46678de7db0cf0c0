/*
 * Runs the medicine store and the stock summary against the fixture's database. Most cases add
 * medicines and batches through the fixture's helpers, call one read, and compare it with values
 * worked out by hand. Today is a fixed day, so expiry results don't depend on the clock. Where a
 * test needs a state the helpers don't give, it updates the column by direct SQL. The term
 * splitter is tested without a database, from text alone.
 */
#include "storage/medicines/medicine_store.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "storage/medicines/stock_summary.hpp"
#include "storage/medicines/stock_test_support.hpp"

namespace rv::storage {
namespace {

// Batch expiries are placed around this day: one dated the same day is unexpired, one dated the
// day before is expired.
constexpr std::string_view kToday = "2026-03-15";

class MedicineStoreTest : public testing::StockDbTest {
 protected:
  // Uses EXPECT because an ASSERT returns without a value and can't stand in a function that
  // returns a Medicine. After a failure the test goes on with a default Medicine.
  Medicine read(const RowId& id) {
    auto m = get_medicine(db_, id, kToday);
    EXPECT_TRUE(m) << (m ? "" : describe_storage_error(m.error()));
    return m ? *m : Medicine{};
  }
};

// For this trace event SQLite passes the statement as the third argument. The text from
// sqlite3_sql keeps its ?1 placeholders, and push_back copies it into a string, so it outlives the
// statement.
int collect_statement(unsigned, void* context, void* stmt, void*) {
  static_cast<std::vector<std::string>*>(context)->push_back(sqlite3_sql(static_cast<sqlite3_stmt*>(stmt)));
  return 0;
}

// The duplicate checks of every save: each on its partial index, never a walk of the list.
TEST_F(MedicineStoreTest, SaveLookUpsRunOnTheirPartialIndexes) {
  MedicineFields f = fields("Dolo 650", 15);
  f.barcode = "8901234567890";
  // Added before tracing starts, so the insert's own statements don't enter the list.
  const RowId id = add_medicine(f);
  std::vector<std::string> ran;
  sqlite3_trace_v2(db_.raw(), SQLITE_TRACE_STMT, collect_statement, &ran);
  auto by_barcode = find_medicine_by_barcode(db_, "8901234567890", std::nullopt);
  auto by_identity = find_medicine_by_identity(db_, "Dolo 650", "", std::nullopt);
  // Tracing stops before the later look-up and the EXPLAIN statements, so the list holds just the
  // two look-ups and isn't touched again.
  sqlite3_trace_v2(db_.raw(), 0, nullptr, nullptr);
  ASSERT_TRUE(by_barcode && by_identity);
  EXPECT_EQ(*by_barcode, id);
  EXPECT_EQ(*by_identity, id);
  // An empty barcode finds nothing, although other fields of the look-up could match: the
  // statement asks for a barcode equal to ?1 and also not empty.
  EXPECT_EQ(*find_medicine_by_barcode(db_, "", std::nullopt), std::nullopt);

  // Fatal on a mismatch, because the loop below indexes both entries.
  ASSERT_EQ(ran.size(), 2u);
  for (const auto& [sql, index] : {std::pair{ran[0], "medicines_barcode"}, std::pair{ran[1], "medicines_identity"}}) {
    // EXPLAIN QUERY PLAN plans the statement without running it, and no values are bound. The
    // partial index must therefore be usable from the statement's text alone, which is what the
    // repeated non-empty conditions provide.
    auto plan = db_.prepare_uncached("EXPLAIN QUERY PLAN " + sql);
    ASSERT_TRUE(plan) << sql;
    std::string details;
    while (*plan->step()) details += plan->text(3) + "; ";
    // The fourth column of a plan row is its description, which names the index when one is used.
    // The descriptions are joined first because a plan may have several rows.
    EXPECT_NE(details.find(index), std::string::npos) << sql << " -> " << details;
  }
}

TEST_F(MedicineStoreTest, WritesEveryFieldAndReadsItBack) {
  MedicineFields f = fields("Dolo 650", 15);
  f.manufacturer = "Micro Labs";
  f.salt = "Paracetamol 650mg";
  f.category = "Analgesic";
  f.storage = "Below 25°C";
  f.schedule = domain::Schedule::H1;
  f.pack_label = "Strip of 15";
  f.loose_unit = "tablet";
  f.sell_loose = true;
  f.hsn = "3004";
  f.gst_rate_bp = 1200;
  f.barcode = "8901234567890";
  f.sku = "DOLO";
  f.rack = "A1";
  f.reorder_units = 30;
  RowId id = add_medicine(f);
  Medicine m = read(id);
  EXPECT_EQ(m.id, id);
  // Compares the stated fields through the base type; the columns the store or the database
  // supplies are checked one by one after it.
  EXPECT_EQ(static_cast<const MedicineFields&>(m), f);
  EXPECT_TRUE(m.active) << "a new medicine is active by the column default";
  EXPECT_EQ(m.version, 1);
  EXPECT_EQ(m.stock_units, 0);
  // With no batches the stock is 0 through coalesce, while the expiry and both prices stay empty.
  EXPECT_FALSE(m.nearest_expiry || m.mrp || m.sale);
  // The matching keys and the stored schedule text aren't part of a Medicine, so they are checked
  // in the table itself.
  EXPECT_EQ(scalar("SELECT count(*) FROM medicines WHERE id = ?1 AND schedule = 'H1' "
                   "AND name_key = 'dolo 650' AND manufacturer_key = 'micro labs'", id), 1);
}

TEST_F(MedicineStoreTest, UnknownOrDeletedMedicineIsNotFound) {
  RowId id = add_medicine("Gone");
  ASSERT_TRUE(soft_delete(db_, kMedicinesTable, identity_, id));
  // A soft-deleted medicine and an id that never existed must give the same error, so callers
  // can't tell them apart.
  for (const RowId& missing : {id, new_row_id()}) {
    auto m = get_medicine(db_, missing, kToday);
    ASSERT_FALSE(m);
    EXPECT_EQ(m.error().kind, StorageErrorKind::NotFound);
    EXPECT_EQ(m.error().text, "medicine");
  }
}

TEST_F(MedicineStoreTest, PricesComeFromTheBatchSoldFirst) {
  // In the first case neither batch is unexpired stock, so the newer gives 6000, yet the nearest
  // expiry is the older batch's because it alone has units. In the second both qualify and the
  // earlier expiry wins with 5000, though the other was created later.
  struct Case {
    const char* name;
    std::vector<testing::BatchSpec> batches;  // created in this order, one millisecond apart
    std::int64_t stock;
    std::optional<std::string> nearest;
    std::optional<domain::Paise> mrp;
  } const cases[] = {
      {"only expired stock: newest batch's prices, past expiry shown",
       {testing::BatchSpec("OLD", "2025-01-31").prices(5000, 5000).units(4),
        testing::BatchSpec("NEWER", "2025-06-30").prices(6000, 6000).units(0)},
       4, "2025-01-31", 6000},
      {"two unexpired: the earlier expiry wins over a dearer newer batch",
       {testing::BatchSpec("SOON", "2026-06-30").prices(5000, 4500).units(2),
        testing::BatchSpec("LATE", "2027-06-30").prices(9000, 9000).units(2)},
       4, "2026-06-30", 5000},
      {"equal expiries: the newer batch",
       {testing::BatchSpec("A", "2026-06-30").prices(5000, 5000).units(1),
        testing::BatchSpec("B", "2026-06-30").prices(5100, 5100).units(1)},
       2, "2026-06-30", 5100},
      {"an empty later batch never gives the prices",
       {testing::BatchSpec("STOCKED", "2026-06-30").prices(5000, 5000).units(1),
        testing::BatchSpec("EMPTY", "2028-06-30").prices(7000, 7000)},
       1, "2026-06-30", 5000},
      {"expiring today still counts as unexpired",
       {testing::BatchSpec("TODAY", "2026-03-15").prices(5000, 5000).units(1),
        testing::BatchSpec("LATER", "2026-09-30").prices(7000, 7000).units(1)},
       2, "2026-03-15", 5000},
      {"expired stock beside unexpired: nearest is the expired, prices the unexpired",
       {testing::BatchSpec("PAST", "2026-01-31").prices(4000, 4000).units(3),
        testing::BatchSpec("GOOD", "2026-09-30").prices(7000, 6500).units(1)},
       4, "2026-01-31", 7000},
  };
  // The cases share one database with a medicine each, so batches of the earlier cases are present
  // and must not affect the later ones.
  for (const auto& c : cases) {
    RowId med = add_medicine(c.name);
    std::int64_t at = 1000;
    // Creation times are set by hand to 1001 and then 1002. Batches added in quick succession
    // could otherwise share a time, leaving the newest undecided.
    for (const auto& wanted : c.batches) set_created_at(kBatchesTable, add_batch(med, wanted), ++at);
    Medicine m = read(med);
    EXPECT_EQ(m.stock_units, c.stock) << c.name;
    EXPECT_EQ(m.nearest_expiry, c.nearest) << c.name;
    EXPECT_EQ(m.mrp, c.mrp) << c.name;
  }
}

TEST_F(MedicineStoreTest, IdentityLooksAtActiveMedicinesAndBarcodeAtAll) {
  MedicineFields f = fields("Paracetamol 650");
  f.manufacturer = "Cipla Ltd.";
  f.barcode = "111";
  RowId id = add_medicine(f);
  // Case, the hyphen, the doubled space and the final dot all differ from what was stored, and the
  // keys still meet.
  EXPECT_EQ(find_medicine_by_identity(db_, "PARACETAMOL-650", "cipla  ltd", std::nullopt).value(), id);
  // Leaving out its own id is what lets a medicine be saved again without being reported as its
  // own duplicate.
  EXPECT_FALSE(find_medicine_by_identity(db_, "Paracetamol 650", "Cipla Ltd.", id).value());
  // The maker is part of the identity: an empty one is compared like any other and doesn't act as
  // a wildcard.
  EXPECT_FALSE(find_medicine_by_identity(db_, "Paracetamol 650", "", std::nullopt).value());

  ASSERT_TRUE(update_medicine_active(db_, identity_, id, 1, false));
  EXPECT_FALSE(find_medicine_by_identity(db_, "Paracetamol 650", "Cipla Ltd.", std::nullopt).value())
      << "a switched-off product frees its name";
  // The barcode look-up doesn't test active, so a switched-off medicine still holds its barcode.
  EXPECT_EQ(find_medicine_by_barcode(db_, "111", std::nullopt).value(), id);
  EXPECT_FALSE(find_medicine_by_barcode(db_, "111", id).value());

  // The first switch moved the row past version 1, so repeating that version is refused, even
  // though the new value differs from the stored one.
  auto stale = update_medicine_active(db_, identity_, id, 1, true);
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error().kind, StorageErrorKind::Conflict);
}

TEST_F(MedicineStoreTest, StockMovesLockThePackSize) {
  RowId id = add_medicine("Azee 500");
  EXPECT_FALSE(medicine_has_stock_moves(db_, id).value());
  RowId batch = add_batch(id, testing::BatchSpec("B1", "2030-01-31").units(3));
  // Takes out the same 3 units the batch began with. The stock returns to 0 but the moves remain,
  // and the look-up reads those.
  ASSERT_TRUE(apply_stock_move(db_, identity_, batch, {"", -3, std::nullopt, StockMoveKind::Adjust}));
  EXPECT_TRUE(medicine_has_stock_moves(db_, id).value()) << "even at stock 0";
}

// NEAR and OR come out as ordinary lower-case words in quotes, which FTS5 takes as text and not as
// operators. The malformed-byte literal is split in two because "\xFFcd" would be read as one long
// hex escape.
TEST(NextFtsTerm, QuotedLowerCasePrefixTermsOfLettersAndDigits) {
  struct Case {
    const char* name;
    const char* text;
    const char* want;
  } const cases[] = {
      {"two words", "Dolo 650", "\"dolo\"* \"650\"*"},
      {"hyphen separates", "para-cet", "\"para\"* \"cet\"*"},
      {"ninth word dropped", "a b c d e f g h i", "\"a\"* \"b\"* \"c\"* \"d\"* \"e\"* \"f\"* \"g\"* \"h\"*"},
      {"operators only separate", "\" * - NEAR OR : % _ \\", "\"near\"* \"or\"*"},
      {"quotes inside a word", "do\"lo", "\"do\"* \"lo\"*"},
      {"punctuation only", "--- ** ::", ""},
      {"column filter syntax", "name:dolo", "\"name\"* \"dolo\"*"},
      {"accented capital", "ÉCOSPRIN", "\"écosprin\"*"},
      {"devanagari with vowel signs", "पैरासिटामोल 500", "\"पैरासिटामोल\"* \"500\"*"},
      {"malformed bytes separate", "ab\xFF" "cd", "\"ab\"* \"cd\"*"},
      {"empty", "", ""},
  };
  // The limit of 8 is what drops the ninth word; the other cases stay below it.
  for (const auto& c : cases) EXPECT_EQ(fts_match_expression(c.text, 8), c.want) << c.name;

  std::string_view rest = "one two";
  int allowed = 1;
  EXPECT_EQ(next_fts_term(rest, allowed), "\"one\"*");
  EXPECT_EQ(allowed, 0);
  // The word "two" is still there, so it is the spent allowance and not the end of the text that
  // gives no term.
  EXPECT_FALSE(next_fts_term(rest, allowed));
}

class StockSummaryTest : public testing::StockDbTest {
 protected:
  // The second date is the last day of the expiring window, 90 days after today, and counts as
  // inside it.
  StockSummary summary() {
    auto s = read_stock_summary(db_, kToday, "2026-06-13");
    EXPECT_TRUE(s) << (s ? "" : describe_storage_error(s.error()));
    return s ? *s : StockSummary{};
  }
};

TEST_F(StockSummaryTest, CountsAndTruncatedValues) {
  RowId a = add_medicine("A");  // pack of 10
  add_batch(a, testing::BatchSpec("A1", "2027-01-31").prices(1000, 1000).costing(800).units(7));
  add_batch(a, testing::BatchSpec("A2", "2027-02-28").prices(999, 999).units(3));
  RowId low = add_medicine(fields("Low"));
  ASSERT_TRUE(db_.execute("UPDATE medicines SET reorder_units = 5 WHERE id = ?1", low.text()));
  // Five units against a reorder level of 5: reaching the level already counts as low.
  add_batch(low, testing::BatchSpec("L1", "2026-04-30").prices(500, 500).costing(333).units(5));
  RowId expired = add_medicine("Expired");
  add_batch(expired, testing::BatchSpec("E1", "2026-03-14").prices(100, 100).units(1));
  add_medicine("Out");
  RowId off = add_medicine("Off");
  add_batch(off, testing::BatchSpec("O1", "2026-06-13").prices(10, 10).units(10));
  // Switched off after its batch is added. It leaves the medicine counts but its stock still
  // counts in the expiring figure and the values.
  ASSERT_TRUE(update_medicine_active(db_, identity_, off, 1, false));

  StockSummary s = summary();
  // A, Low, Expired and Out; Off is the fifth and isn't counted.
  EXPECT_EQ(s.medicines, 4);
  EXPECT_EQ(s.low, 1);
  EXPECT_EQ(s.out, 1);
  EXPECT_EQ(s.expiring, 2) << "Low (04-30) and the inactive Off on the horizon's last day";
  EXPECT_EQ(s.expired, 1);
  // 1000×7/10 = 700, 999×3/10 = 299.7 → 299, 500×5/10 = 250, 100×1/10 = 10, 10×10/10 = 10.
  EXPECT_EQ(s.value_mrp, 700 + 299 + 250 + 10 + 10);
  // 800×7/10 = 560, 333×5/10 = 166.5 → 166; batches without cost add nothing.
  EXPECT_EQ(s.value_cost, 560 + 166);
}

TEST_F(StockSummaryTest, DeletedRowsCountNowhereAndAMedicineCountsOnce) {
  RowId two = add_medicine("Two");  // two batches in the window, one of them also expired
  add_batch(two, testing::BatchSpec("T1", "2026-04-30").prices(100, 100).units(10));
  add_batch(two, testing::BatchSpec("T2", "2026-05-31").prices(100, 100).units(10));
  add_batch(two, testing::BatchSpec("T3", "2026-03-14").prices(100, 100).units(10));
  RowId gone = add_medicine("Gone");
  add_batch(gone, testing::BatchSpec("G1", "2026-04-30").prices(100, 100).units(10));
  // Marks the medicine alone and leaves its batch live, so the summary has to look at the
  // medicine's own mark to leave those 10 units out.
  ASSERT_TRUE(db_.execute("UPDATE medicines SET deleted_at = 1 WHERE id = ?1", gone.text()));
  RowId emptied = add_medicine(fields("Emptied"));
  ASSERT_TRUE(db_.execute("UPDATE medicines SET reorder_units = 1 WHERE id = ?1", emptied.text()));
  RowId dropped = add_batch(emptied, testing::BatchSpec("D1", "2026-04-30").prices(100, 100).units(10));
  ASSERT_TRUE(db_.execute("UPDATE batches SET deleted_at = 1 WHERE id = ?1", dropped.text()));
  // Still live and dated inside the window, but with no units it must not count as expiring.
  add_batch(emptied, testing::BatchSpec("D2", "2026-04-30").prices(100, 100).units(0));

  StockSummary s = summary();
  EXPECT_EQ(s.medicines, 2);
  // Emptied is both low and out: its deleted batch adds nothing, so it has 0 units against a level
  // of 1.
  EXPECT_EQ(s.low, 1);
  EXPECT_EQ(s.out, 1);
  // Two of the first medicine's batches fall in the window and count once, because medicines are
  // counted here. Its third batch makes the same medicine count as expired too.
  EXPECT_EQ(s.expiring, 1);
  EXPECT_EQ(s.expired, 1);
  // Each of the three live batches is worth 100×10/10 = 100; the deleted medicine's batch and the
  // deleted batch add nothing.
  EXPECT_EQ(s.value_mrp, 3 * 100);
  EXPECT_EQ(s.value_cost, 0);
}

TEST_F(StockSummaryTest, SwitchedOffMedicinesAmongTheOthersKeepTheirOwnBatches) {
  // Ids follow creation, so the switched-off medicines sit between the others in id order.
  RowId off_first = add_medicine("Off First");
  add_batch(off_first, testing::BatchSpec("F1", "2026-03-14").prices(100, 100).units(10));
  RowId on = add_medicine("On");
  ASSERT_TRUE(db_.execute("UPDATE medicines SET reorder_units = 20 WHERE id = ?1", on.text()));
  add_batch(on, testing::BatchSpec("N1", "2027-01-31").prices(100, 100).units(10));
  RowId off_between = add_medicine("Off Between");
  add_batch(off_between, testing::BatchSpec("B1", "2026-04-30").prices(200, 200).units(10));
  add_medicine("On Empty");
  ASSERT_TRUE(update_medicine_active(db_, identity_, off_first, 1, false));
  ASSERT_TRUE(update_medicine_active(db_, identity_, off_between, 1, false));

  // If the batch of Off Between were credited to the next active medicine, On Empty would have
  // stock and the out count would fall to 0.
  StockSummary s = summary();
  EXPECT_EQ(s.medicines, 2);
  EXPECT_EQ(s.low, 1) << "On at 10 of 20; On Empty has no reorder level";
  EXPECT_EQ(s.out, 1);
  // The expiring and expired counts both come from the switched-off medicines, while the medicine,
  // low and out counts come from the active ones.
  EXPECT_EQ(s.expiring, 1);
  EXPECT_EQ(s.expired, 1);
  EXPECT_EQ(s.value_mrp, 100 + 100 + 200);
}

TEST_F(StockSummaryTest, AValueBeyond64BitsIsRefused) {
  // A pack of 1 leaves the product undivided: 1,000,000,000 × 2^40 is about 1.1×10^21, far above
  // the 64-bit limit of about 9.2×10^18.
  RowId a = add_medicine("Huge", 1);
  add_batch(a, testing::BatchSpec("H1", "2027-01-31").prices(1'000'000'000, 1'000'000'000)
                   .units(std::int64_t{1} << 40));
  // Called directly because the summary() helper would record the expected error as a test
  // failure.
  auto s = read_stock_summary(db_, kToday, "2026-06-13");
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().domain->text, "Amount is too large");
}

}  // namespace
}  // namespace rv::storage
