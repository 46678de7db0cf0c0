/*
 * Runs the three stock operations against the fixture's database and checks the refusal text, the
 * stored batch, the stock moves and the exact audit JSON. Each test class prepares a store user
 * and a medicine, and the adjusting and editing classes also a batch. The refusal tables start
 * from valid values and spoil them case by case; where a case breaks two rules, the expected
 * message shows which check runs first. After the refusals, counts confirm that nothing was
 * written.
 */
#include "app/medicines/stock_entries.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "app/medicines/medicines_test_fixture.hpp"

namespace rv::app {
namespace {

// The medicine has packs of 10, so packs and loose units give different counts. No batch is
// created in SetUp, which lets a test count the whole batches table.
class OpeningStockTest : public testing::MedicinesTest {
 protected:
  // A valid entry without selling price, cost or manufacturing date; a test sets only what it is
  // about. It reads medicine_, so it works only after SetUp.
  OpeningStockInput input(std::string batch_no = "B1", std::uint64_t packs = 2, std::uint64_t loose = 0) {
    OpeningStockInput in;
    in.medicine_id = medicine_;
    in.batch_no = std::move(batch_no);
    in.expiry = "08/27";
    in.mrp = 12000;
    in.packs = packs;
    in.loose = loose;
    return in;
  }
  AppResult<storage::RowId> open(const OpeningStockInput& in) { return add_opening_batch(app(), store_, in); }

  void SetUp() override {
    // A fatal assertion leaves only the function it stands in, so without this wrapper SetUp would
    // carry on after the base setup had failed.
    ASSERT_NO_FATAL_FAILURE(MedicinesTest::SetUp());
    store_ = actor(domain::Role::Store);
    medicine_ = medicine("Dolo 650", 10);
  }

  Actor store_;
  storage::RowId medicine_;
};

// Two packs of 10 and 3 loose units must arrive as one move of 23, and "08/27" as the last day of
// that month, 2027-08-31.
TEST_F(OpeningStockTest, PutsInPacksAndLooseAsOneOpeningMove) {
  OpeningStockInput in = input("  ab   12 ", 2, 3);
  // A blank text must count as no date, not as a bad one.
  in.mfg_date = "  ";
  in.cost = 9000;
  auto id = open(in);
  ASSERT_TRUE(id) << refusal(id);
  storage::Batch b = read_batch(*id);
  EXPECT_EQ(b.batch_no, "AB 12");
  EXPECT_EQ(b.expiry, "2027-08-31");
  EXPECT_FALSE(b.mfg_date.has_value());
  EXPECT_EQ(b.sale, 12000) << "no selling price: the MRP";
  EXPECT_EQ(b.cost, 9000);
  EXPECT_EQ(b.qty_units, 23);
  EXPECT_EQ(count("SELECT count(*) FROM stock_moves WHERE batch_id = ?1 AND kind = 'opening' "
                  "AND qty_units = 23 AND reason = '' AND ref_id IS NULL", id->text()), 1);
  // nlohmann::json keeps object keys sorted, so the expected text is in alphabetical order. The
  // cost was stored but must not show here.
  EXPECT_EQ(last_audit("stock.opening"),
            R"({"batch_no":"AB 12","expiry":"2027-08-31","pack_size":10,"units":23})");
}

// The cashier's cost of 9000 is dropped while the entry itself succeeds; a missing permission is
// not a refusal.
TEST_F(OpeningStockTest, CostIsKeptOnlyForCostViewers) {
  OpeningStockInput in = input();
  in.cost = 9000;
  in.sale = 11000;
  in.mfg_date = "JAN 2026";
  auto id = add_opening_batch(app(), actor(domain::Role::Cashier), in);
  ASSERT_TRUE(id) << refusal(id);
  EXPECT_FALSE(read_batch(*id).cost.has_value());
  EXPECT_EQ(read_batch(*id).sale, 11000);
  EXPECT_EQ(read_batch(*id).mfg_date, "2026-01-31");
}

TEST_F(OpeningStockTest, RefusalsInOrder) {
  storage::RowId off = medicine("Switched Off");
  {
    // The inner block ends the guard's life, so the lock is free again before add_opening_batch
    // asks for it.
    auto db = lock_db(app());
    ASSERT_TRUE(storage::update_medicine_active(**db, app().identity, off, 1, false));
  }
  storage::RowId single = medicine("Syrup", 1);
  // With an MRP of 12000, a sale of 12001 is the smallest that fails; 1,000,001 packs of 10 make
  // 10,000,010 units, just past the limit. The 64-bit cases show that huge numbers are refused as
  // too large and do not wrap to negative ones. "switched off before quantity" and "price checks
  // before nothing" each break two rules to fix the order.
  struct Case {
    const char* name;
    std::function<void(OpeningStockInput&)> change;
    const char* want;
  } const cases[] = {
      {"blank batch", [](auto& in) { in.batch_no = "   "; }, "Batch number is required"},
      {"long batch", [](auto& in) { in.batch_no = std::string(41, 'B'); }, "Batch number is too long (max 40)"},
      {"bad expiry", [](auto& in) { in.expiry = "13/27"; }, "Expiry “13/27” — use MM/YY, e.g. 08/27"},
      {"bad mfg date", [](auto& in) { in.mfg_date = "soon"; }, "Expiry “soon” — use MM/YY, e.g. 08/27"},
      {"no MRP", [](auto& in) { in.mrp = 0; }, "MRP is required"},
      {"sale above MRP", [](auto& in) { in.sale = 12001; }, "Selling price must be above zero and not more than MRP"},
      {"MRP beyond the limit", [](auto& in) { in.mrp = 1'000'000'001; in.sale = 1; }, "MRP can't be more than ₹1,00,00,000"},
      {"cost beyond the limit", [](auto& in) { in.cost = 1'000'000'001; }, "Cost can't be more than ₹1,00,00,000"},
      {"MRP beyond 64 bits", [](auto& in) { in.mrp = UINT64_MAX; in.sale = 5; }, "MRP can't be more than ₹1,00,00,000"},
      {"unknown medicine", [](auto& in) { in.medicine_id = storage::new_row_id(); }, "medicine not found"},
      {"switched off before quantity", [&](auto& in) { in.medicine_id = off; in.packs = 0; }, "This medicine is switched off — switch it on first"},
      {"a full pack of loose", [](auto& in) { in.packs = 0; in.loose = 10; }, "Loose quantity must be less than a full pack (10)"},
      {"nothing", [](auto& in) { in.packs = 0; in.loose = 0; }, "Enter how many are in stock"},
      {"price checks before nothing", [](auto& in) { in.packs = 0; in.mrp = 0; }, "MRP is required"},
      {"beyond the hand limit", [](auto& in) { in.packs = 1'000'001; }, "Quantity can't be more than 10,000,000 units"},
      {"beyond 64 bits", [](auto& in) { in.packs = UINT64_MAX; }, "Quantity is too large"},
  };
  for (const auto& c : cases) {
    // Built anew for each case, so one case's change cannot leak into the next.
    OpeningStockInput in = input();
    c.change(in);
    EXPECT_EQ(refusal(open(in)), c.want) << c.name;
  }
  EXPECT_EQ(count("SELECT count(*) FROM batches"), 0) << "a refusal leaves no trace";

  // No loose count can be less than a pack of one, so the full-pack rule that refused 10 loose
  // above must not apply: 0 packs and 25 loose give 25 units.
  OpeningStockInput loose = input("S1", 0, 25);
  loose.medicine_id = single;
  auto syrup = open(loose);
  ASSERT_TRUE(syrup) << refusal(syrup);
  EXPECT_EQ(read_batch(*syrup).qty_units, 25) << "a pack of one takes any loose count";
}

// The stored "ab12" has no stock left and differs in case, yet it still blocks "AB12" at 12000. At
// 12500 the same number is a separate batch.
TEST_F(OpeningStockTest, ABatchNumberAtOneMrpIsEnteredOnce) {
  storage::RowId emptied = batch(medicine_, "ab12", "2027-08-31", 0, 12000);
  EXPECT_EQ(refusal(open(input("AB12"))),
            "Batch AB12 at this MRP is already in stock — adjust that batch instead");
  OpeningStockInput other_mrp = input("AB12");
  other_mrp.mrp = 12500;
  EXPECT_TRUE(open(other_mrp));
  // The accepted entry must have gone into its own batch and not topped up the emptied one.
  EXPECT_EQ(read_batch(emptied).qty_units, 0);
}

// Starts each test with a single batch of 10 units, the figure the balances below are worked from.
class AdjustStockTest : public testing::MedicinesTest {
 protected:
  // The default reason is valid, so a test that varies only the quantity gets past the reason
  // check.
  AppResult<std::int64_t> adjust(std::int64_t qty, AdjustKind kind = AdjustKind::Adjust,
                                 std::string reason = "counted") {
    return apply_stock_adjustment(app(), store_, {batch_, kind, qty, std::move(reason)});
  }

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MedicinesTest::SetUp());
    store_ = actor(domain::Role::Store);
    medicine_ = medicine("Azee 500");
    batch_ = batch(medicine_, "AZ1", "2030-01-31", 10);
  }

  Actor store_;
  storage::RowId medicine_;
  storage::RowId batch_;
};

// The balance runs 10, 7, 10, 0. The refused -11 comes first, and the 7 after it shows that it
// took nothing.
TEST_F(AdjustStockTest, MovesTheBalanceWithAReason) {
  EXPECT_EQ(refusal(adjust(-11)), "Only 10 in stock in this batch");
  // value_or(-1) turns a refusal into a number that cannot equal the expected balance. The spaces
  // in the reason must be cleaned before it is stored.
  ASSERT_EQ(adjust(-3, AdjustKind::WriteOff, " broken   strip ").value_or(-1), 7);
  EXPECT_EQ(count("SELECT count(*) FROM stock_moves WHERE batch_id = ?1 AND kind = 'write_off' "
                  "AND qty_units = -3 AND balance_after = 7 AND reason = 'broken strip'", batch_.text()), 1);
  EXPECT_EQ(last_audit("stock.write_off"),
            R"({"balance":7,"batch_no":"AZ1","reason":"broken strip","units":-3})");
  ASSERT_EQ(adjust(3).value_or(-1), 10);
  // Removing exactly what is left is allowed; only going below zero is refused.
  ASSERT_EQ(adjust(-10).value_or(-1), 0);
  EXPECT_EQ(last_audit("stock.adjust"), R"({"balance":0,"batch_no":"AZ1","reason":"counted","units":-10})");
}

TEST_F(AdjustStockTest, RefusalsInOrder) {
  // The first case has both a blank reason and a zero quantity, and the reason wins. Zero gives
  // two messages: a write-off "removes stock", while a plain adjustment "can't be zero". The limit
  // is tried one unit beyond it in both directions.
  struct Case {
    const char* name;
    std::int64_t qty;
    AdjustKind kind;
    std::string reason;
    const char* want;
  } const cases[] = {
      {"blank reason first", 0, AdjustKind::Adjust, "   ", "Give a reason for the change"},
      {"long reason", -1, AdjustKind::Adjust, std::string(201, 'r'), "Reason is too long (max 200)"},
      {"adding write-off", 3, AdjustKind::WriteOff, "x", "A write-off removes stock"},
      {"zero write-off", 0, AdjustKind::WriteOff, "x", "A write-off removes stock"},
      {"beyond the hand limit", 10'000'001, AdjustKind::Adjust, "x", "Quantity can't be more than 10,000,000 units"},
      {"beyond the hand limit down", -10'000'001, AdjustKind::Adjust, "x", "Quantity can't be more than 10,000,000 units"},
      {"zero", 0, AdjustKind::Adjust, "x", "Quantity can't be zero"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal(adjust(c.qty, c.kind, c.reason)), c.want) << c.name;
  // The other fields are valid here, since the batch is looked up only after they have passed.
  EXPECT_EQ(refusal(apply_stock_adjustment(app(), store_, {storage::new_row_id(), AdjustKind::Adjust, 1, "x"})),
            "batch not found");
  EXPECT_EQ(read_batch(batch_).qty_units, 10);
  // The pattern covers adjustments and write-offs alike, so no refused call of either kind may
  // have left an entry.
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action LIKE 'stock.%'"), 0);
}

// The batch starts with 5 units, an MRP of 10000 and a cost of 7000; the expected values below
// build on these.
class EditBatchTest : public testing::MedicinesTest {
 protected:
  // Reads the batch again on each call, so the version is current even after an earlier edit in
  // the same test. The stored expiry, such as 2030-01-31, goes back in as typed text, so the
  // parser must accept that form too.
  BatchInput unchanged(const storage::RowId& id) {
    storage::Batch b = read_batch(id);
    return {id, b.version, b.batch_no, b.expiry, b.mfg_date, b.mrp, b.sale, b.cost};
  }
  std::int64_t edits() { return audit_count("batches.update"); }

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MedicinesTest::SetUp());
    store_ = actor(domain::Role::Store);
    medicine_ = medicine("Pan 40");
    batch_ = batch(medicine_, "P1", "2030-01-31", 5, 10000, 7000);
  }

  Actor store_;
  storage::RowId medicine_;
  storage::RowId batch_;
};

// " p1 " and "JAN 2030" are other spellings of the stored P1 and 2030-01-31, so after cleaning
// nothing differs. The wrong version 0 would be refused if the edit got as far as the update.
TEST_F(EditBatchTest, NothingChangedWritesNothing) {
  BatchInput in = unchanged(batch_);
  in.version = 0;  // not even checked
  in.batch_no = " p1 ";
  in.expiry = "JAN 2030";
  // The second call sits in the failure message and runs only when the assertion fails.
  ASSERT_TRUE(edit_batch(app(), store_, in)) << refusal(edit_batch(app(), store_, in));
  EXPECT_EQ(read_batch(batch_).version, 2);
  EXPECT_EQ(edits(), 0);
}

// Three edits in a row, each built from a fresh read because the one before has raised the
// version.
TEST_F(EditBatchTest, RecordsWhatChangedButNeverTheCost) {
  BatchInput in = unchanged(batch_);
  in.mrp = 11000;
  ASSERT_TRUE(edit_batch(app(), store_, in));
  EXPECT_EQ(last_audit("batches.update"),
            R"({"batch_no":"P1","changed":{"mrp":{"from":10000,"to":11000}},"cost_changed":false})");

  in = unchanged(batch_);
  // Cost, manufacturing date and expiry change together, but the audit spells out only the expiry
  // and flags the cost. A full date keeps its day, 2030-01-15, and is not moved to the end of the
  // month.
  in.cost = 7500;
  in.mfg_date = "2029-01-15";
  in.expiry = "2030-01-15";
  ASSERT_TRUE(edit_batch(app(), store_, in));
  EXPECT_EQ(last_audit("batches.update"),
            R"({"batch_no":"P1","changed":{"expiry":{"from":"2030-01-31","to":"2030-01-15"}},"cost_changed":true})");
  storage::Batch b = read_batch(batch_);
  EXPECT_EQ(b.cost, 7500);
  EXPECT_EQ(b.mfg_date, "2029-01-15");
  EXPECT_EQ(b.qty_units, 5);

  in = unchanged(batch_);
  // This is the only change, so it also shows that the manufacturing date alone is enough to cause
  // a write.
  in.mfg_date.reset();
  ASSERT_TRUE(edit_batch(app(), store_, in));
  EXPECT_FALSE(read_batch(batch_).mfg_date.has_value()) << "no manufacturing date clears it";
}

// Sending the stored values back still writes, because cleaning turns "ab12" into "AB12". The
// batch matches its own identity here and passes only because its id is left out of the twin
// search.
TEST_F(EditBatchTest, StoredLowerCaseIsWrittenUpperCase) {
  storage::RowId lower = batch(medicine_, "ab12", "2030-01-31", 1);
  ASSERT_TRUE(edit_batch(app(), store_, unchanged(lower)));
  EXPECT_EQ(read_batch(lower).batch_no, "AB12");
  EXPECT_EQ(last_audit("batches.update"),
            R"({"batch_no":"AB12","changed":{"batch_no":{"from":"ab12","to":"AB12"}},"cost_changed":false})");
}

// The sent cost of 1 is ignored and 7000 stays. A sale equal to the MRP is the highest allowed,
// and "08/31" means August 2031, not the 31st of August.
TEST_F(EditBatchTest, WithoutCostViewTheStoredCostStays) {
  BatchInput in = unchanged(batch_);
  in.cost = 1;
  in.sale = in.mrp;
  in.expiry = "08/31";
  ASSERT_TRUE(edit_batch(app(), actor(domain::Role::Pharmacist), in));
  EXPECT_EQ(read_batch(batch_).cost, 7000);
  EXPECT_EQ(read_batch(batch_).expiry, "2031-08-31");
  // Searches for the flag alone, since the rest of the entry is not the point here.
  EXPECT_NE(last_audit("batches.update").find(R"("cost_changed":false)"), std::string::npos);
}

TEST_F(EditBatchTest, Refusals) {
  storage::RowId other = batch(medicine_, "P2", "2031-01-31", 1, 12000);
  // The twin case must change both number and MRP to meet P2 at 12000. The stale case also changes
  // the MRP, since an edit that changes nothing returns before the version is checked.
  struct Case {
    const char* name;
    std::function<void(BatchInput&)> change;
    const char* want;
  } const cases[] = {
      {"blank batch", [](auto& in) { in.batch_no = ""; }, "Batch number is required"},
      {"bad expiry", [](auto& in) { in.expiry = "08/1999"; }, "Expiry “08/1999” — use MM/YY, e.g. 08/27"},
      {"unknown batch", [](auto& in) { in.batch_id = storage::new_row_id(); }, "batch not found"},
      {"sale a paisa above MRP", [](auto& in) { in.sale = in.mrp + 1; }, "Selling price must be above zero and not more than MRP"},
      {"negative cost", [](auto& in) { in.cost = -1; }, "Cost can't be negative"},
      {"MRP beyond the limit", [](auto& in) { in.mrp = 1'000'000'001; }, "MRP can't be more than ₹1,00,00,000"},
      {"another batch's identity", [](auto& in) { in.batch_no = "p2"; in.mrp = 12000; },
       "Another batch P2 at this MRP exists for this medicine"},
      {"stale version", [](auto& in) { in.version -= 1; in.mrp = 10500; },
       "record was changed by someone else; reload and try again"},
  };
  for (const auto& c : cases) {
    BatchInput in = unchanged(batch_);
    c.change(in);
    EXPECT_EQ(refusal(edit_batch(app(), store_, in)), c.want) << c.name;
  }
  // Counted before the successful edit below, which adds an entry of its own.
  EXPECT_EQ(edits(), 0);
  BatchInput same_number = unchanged(batch_);
  // The edited batch keeps its MRP of 10000 while the other P2 stands at 12000, so the two
  // identities differ.
  same_number.batch_no = "P2";
  ASSERT_TRUE(edit_batch(app(), store_, same_number)) << "the same number at another MRP is another batch";
  EXPECT_EQ(read_batch(other).batch_no, "P2");
}

}  // namespace
}  // namespace rv::app
