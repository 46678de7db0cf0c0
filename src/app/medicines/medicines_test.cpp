/*
 * Runs the save, switch and detail operations against the fixture's database and checks refusal
 * texts, versions and audit entries. The save tests act as a Store user and go through small
 * helpers that create a medicine or fetch its current key. Because every successful write raises
 * the version, a key is either fetched anew just before an edit or kept on purpose to provoke a
 * conflict. The detail tests cover the move limit, who sees costs, and reading while the write
 * lock is unusable.
 */
#include "app/medicines/medicines.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/medicines/medicines_test_fixture.hpp"
#include "app/medicines/stock_counts.hpp"

namespace rv::app {
namespace {

class SaveMedicineTest : public testing::MedicinesTest {
 protected:
  // Without a key this creates; with one it edits at the key's version.
  AppResult<storage::RowId> save(const MedicineFields& f, std::optional<RowKey> key = std::nullopt) {
    return save_medicine_record(app(), store_, key, f);
  }
  // Uses EXPECT because a function that returns a value cannot use ASSERT. After a failure the
  // test continues with a default id, so later failures may only follow from this one.
  storage::RowId created(const MedicineFields& f) {
    auto id = save(f);
    EXPECT_TRUE(id) << refusal(id);
    return id ? *id : storage::RowId{};
  }
  // Reads the version at the time of the call, so the key goes stale with the next write to that
  // medicine.
  RowKey key_of(const storage::RowId& id) { return {id, read(id).version}; }

  // A fatal failure in the base SetUp only returns from that function; the wrapper stops here too,
  // before an actor is built on a broken fixture.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MedicinesTest::SetUp());
    store_ = actor(domain::Role::Store);
  }

  Actor store_;
};

// The audit entry holds the cleaned name, which shows that cleaning happens before the write and
// not only in the answer.
TEST_F(SaveMedicineTest, CreatesACleanedActiveMedicineAndAuditsIt) {
  storage::RowId id = created(fields("  Dolo   650 ", "Micro Labs"));
  storage::Medicine m = read(id);
  EXPECT_EQ(m.name, "Dolo 650");
  EXPECT_EQ(m.pack_unit, "strip");
  EXPECT_TRUE(m.active);
  EXPECT_EQ(last_audit("medicines.create"), R"({"name":"Dolo 650"})");
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE entity = 'medicines' AND entity_id = ?1",
                  id.text()), 1);
}

// Letter case, a hyphen in place of a space, and outer spaces make no difference to the identity.
TEST_F(SaveMedicineTest, OneActiveProductPerNameAndMaker) {
  created(fields("Paracetamol 650", "Cipla"));
  EXPECT_EQ(refusal(save(fields("PARACETAMOL-650", " cipla "))), "“Paracetamol 650” by Cipla is already in the list");
  EXPECT_TRUE(save(fields("Paracetamol 650", "Micro Labs"))) << "another maker is another product";

  // An empty maker is compared like any other, so two products without a maker collide, and the
  // message then drops the " by" part.
  storage::RowId plain = created(fields("Crocin", ""));
  EXPECT_EQ(refusal(save(fields("crocin", ""))), "“Crocin” is already in the list");
  ASSERT_TRUE(set_medicine_active(app(), store_, {plain, read(plain).version, false}));
  EXPECT_TRUE(save(fields("crocin", ""))) << "a switched-off product frees its name";
}

// A switched-off medicine gives up its name but keeps its barcode. "89 01" is cleaned to 8901
// before the comparison, so spacing does not get round the rule.
TEST_F(SaveMedicineTest, BarcodesBelongToOneMedicineEvenWhenSwitchedOff) {
  MedicineFields a = fields("Azee 500");
  a.barcode = "8901";
  storage::RowId azee = created(a);
  ASSERT_TRUE(set_medicine_active(app(), store_, {azee, read(azee).version, false}));
  MedicineFields b = fields("Zithro 500");
  b.barcode = "89 01";
  EXPECT_EQ(refusal(save(b)), "Barcode 8901 already belongs to “Azee 500”");

  b.barcode = "";
  storage::RowId zithro = created(b);
  MedicineFields again = fields("Azee 500");
  again.barcode = "8901";
  EXPECT_TRUE(save(again, key_of(azee))) << "a medicine never meets its own barcode";
  // The edit's own id is excluded from the search, but the barcode sits on another medicine and is
  // refused just as on a create.
  b.barcode = "8901";
  EXPECT_EQ(refusal(save(b, key_of(zithro))), "Barcode 8901 already belongs to “Azee 500”");
  b.barcode = "";
  EXPECT_TRUE(save(b, key_of(zithro))) << "empty barcodes are never compared";
}

// Goes from a free change of 10 to 15 before any move, through one stock move, to refusals of 10
// and 20 with 15 stored.
TEST_F(SaveMedicineTest, PackSizeIsFixedOnceStockHasMoved) {
  storage::RowId id = created(fields("Limcee", "", 10));
  MedicineFields edit = fields("Limcee", "", 15);
  ASSERT_TRUE(save(edit, key_of(id))) << "no stock move yet";

  storage::RowId b = batch(id, "B1", "2030-01-31", 5);
  {
    // The inner scope releases the guard before the next save(), which takes the same lock itself.
    auto db = lock_db(app());
    ASSERT_TRUE(storage::apply_stock_move(**db, app().identity, b,
                                          {"", -5, std::nullopt, storage::StockMoveKind::Adjust}));
  }
  // 10 was the original size, but the stored one is now 15, so going back counts as a change. No
  // loose unit is stored yet, hence "units".
  edit.pack_size = 10;
  EXPECT_EQ(refusal(save(edit, key_of(id))),
            "Pack size can't change once stock has moved — it is counted in units of 15. Add the "
            "new pack as a separate medicine.");
  // Repeating the stored size passes and stores "tablet" as the loose unit, which the next refusal
  // then shows as "tablets".
  edit.pack_size = 15;
  edit.loose_unit = "tablet";
  ASSERT_TRUE(save(edit, key_of(id))) << "an unchanged pack size needs no stock test";
  edit.pack_size = 20;
  EXPECT_EQ(refusal(save(edit, key_of(id))),
            "Pack size can't change once stock has moved — it is counted in tablets of 15. Add the "
            "new pack as a separate medicine.");
}

// `seen` is used twice: the first save succeeds and raises the version by one, which makes the
// same key stale for the second.
TEST_F(SaveMedicineTest, EditsAreVersionedAndAuditedEvenWhenNothingChanged) {
  storage::RowId id = created(fields("Pan 40"));
  RowKey seen = key_of(id);
  // value_or turns a refusal into a default id, so the comparison fails cleanly instead of
  // dereferencing an error.
  ASSERT_EQ(save(fields("Pan 40"), seen).value_or(storage::RowId{}), id);
  EXPECT_EQ(read(id).version, seen.version + 1);
  EXPECT_EQ(last_audit("medicines.update"), R"({"changed":[],"name":"Pan 40"})");

  MedicineFields edit = fields("Pan 40", "Alkem");
  edit.rack = "B2";
  auto stale = save(edit, seen);
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error().kind, ErrorKind::Conflict);
  // The refused edit must leave nothing behind: the maker it carried is not stored.
  EXPECT_EQ(read(id).manufacturer, "");
  ASSERT_TRUE(save(edit, key_of(id)));
  EXPECT_EQ(last_audit("medicines.update"), R"({"changed":["manufacturer","rack"],"name":"Pan 40"})");

  EXPECT_EQ(refusal(save(edit, RowKey{storage::new_row_id(), 1})),
            "“Pan 40” by Alkem is already in the list")
      << "the duplicate checks come before the edited medicine is read";
  // The name Ghost is free, so this save passes the duplicate checks and reaches the lookup of the
  // unknown id.
  EXPECT_EQ(refusal(save(fields("Ghost"), RowKey{storage::new_row_id(), 1})), "medicine not found");
}

// The edited medicine is itself switched off, yet the active one with its name still blocks the
// save: the check looks at the other medicine's state, not at that of the edited one.
TEST_F(SaveMedicineTest, EditingASwitchedOffDuplicateIsRefused) {
  storage::RowId old = created(fields("Shelcal"));
  ASSERT_TRUE(set_medicine_active(app(), store_, {old, read(old).version, false}));
  created(fields("Shelcal"));
  EXPECT_EQ(refusal(save(fields("Shelcal"), key_of(old))), "“Shelcal” is already in the list");
}

// Two medicines with one identity take turns: the older can return only after the newer is
// switched off. Its 7 units stay with it throughout and appear in both audit entries.
TEST_F(SaveMedicineTest, SwitchingOnNeedsTheIdentityFree) {
  storage::RowId old = created(fields("Becosules", "Pfizer"));
  batch(old, "B1", "2030-01-31", 7);
  ASSERT_TRUE(set_medicine_active(app(), store_, {old, read(old).version, false}));
  EXPECT_EQ(last_audit("medicines.deactivate"), R"({"name":"Becosules","stock_units":7})");
  storage::RowId newer = created(fields("Becosules", "Pfizer"));
  EXPECT_EQ(refusal(set_medicine_active(app(), store_, {old, read(old).version, true})),
            "Another active “Becosules” by the same maker exists — switch that one off first");
  ASSERT_TRUE(set_medicine_active(app(), store_, {newer, read(newer).version, false}));
  ASSERT_TRUE(set_medicine_active(app(), store_, {old, read(old).version, true}));
  EXPECT_EQ(last_audit("medicines.reactivate"), R"({"name":"Becosules","stock_units":7})");

  // Switching on again at version v stores v + 1 although the state is the same, so a later
  // request still carrying v is a conflict.
  const std::int64_t v = read(old).version;
  ASSERT_TRUE(set_medicine_active(app(), store_, {old, v, true})) << "the same state still writes";
  EXPECT_EQ(read(old).version, v + 1);
  auto stale = set_medicine_active(app(), store_, {old, v, false});
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error().kind, ErrorKind::Conflict);
}

class MedicineDetailTest : public testing::MedicinesTest {};

// The batch starts at 1000 and loses 249 single units, leaving 751. The reasons run from "0" to
// "248", so the newest move comes first with "248" and the 49 oldest fall outside the 200.
TEST_F(MedicineDetailTest, NewestTwoHundredMovesAndCostsForCostViewersOnly) {
  storage::RowId id = medicine("Telma 40");
  storage::RowId b = batch(id, "T1", "2030-01-31", 1000, 20000, 15000);
  {
    auto db = lock_db(app());
    for (int i = 0; i < 249; ++i) {
      ASSERT_TRUE(storage::apply_stock_move(**db, app().identity, b,
                                            {std::to_string(i), -1, std::nullopt, storage::StockMoveKind::Adjust}));
    }
  }
  auto detail = medicine_detail(app(), actor(domain::Role::Store), {id});
  ASSERT_TRUE(detail) << refusal(detail);
  EXPECT_EQ(detail->moves.size(), 200u);
  EXPECT_EQ(detail->moves.front().reason, "248");
  EXPECT_FALSE(detail->can_change_pack);
  ASSERT_EQ(detail->batches.size(), 1u);
  EXPECT_EQ(detail->batches[0].cost, 15000);
  EXPECT_EQ(detail->medicine.stock_units, 751);

  // These roles get the same batch with its cost absent; the request itself is not refused.
  for (Actor who : {actor(domain::Role::Pharmacist), actor(domain::Role::Cashier)}) {
    auto seen = medicine_detail(app(), who, {id});
    ASSERT_TRUE(seen);
    EXPECT_FALSE(seen->batches[0].cost.has_value());
  }
  // The permission also comes through an additional role: a Pharmacist who is also Store sees the
  // cost.
  auto extra = medicine_detail(app(), actor(domain::Role::Pharmacist, {domain::Role::Store}), {id});
  EXPECT_EQ(extra->batches[0].cost, 15000);
}

// A batch created with zero units is listed but leaves no move, so it does not fix the pack size.
TEST_F(MedicineDetailTest, NoMovesMeansThePackMayChange) {
  storage::RowId id = medicine("Fresh");
  batch(id, "EMPTY", "2030-01-31", 0);
  auto detail = medicine_detail(app(), actor(domain::Role::Cashier), {id});
  ASSERT_TRUE(detail);
  EXPECT_TRUE(detail->can_change_pack);
  EXPECT_TRUE(detail->moves.empty());
  EXPECT_EQ(detail->batches.size(), 1u) << "empty batches are listed";
  EXPECT_EQ(detail->today, expiry_window_dates().today);
  EXPECT_EQ(refusal(medicine_detail(app(), actor(domain::Role::Cashier), {storage::new_row_id()})),
            "medicine not found");
}

// The drawer and a count's sheet read on read connections: a writer that failed while
// holding the write lock (the lock is poisoned) does not stop them, nor would a long write.
TEST_F(MedicineDetailTest, DrawerAndCountSheetReadWithoutTheWriteLock) {
  storage::RowId id = medicine("Held");
  batch(id, "H1", "2030-01-31", 10);
  const Actor store = actor(domain::Role::Store);
  // The count is started while the lock still works, since the reads below need an existing one.
  auto count = start_count(app(), store, {{"", storage::CountScope::All, "", ""}});
  ASSERT_TRUE(count) << refusal(count);
  // The exception leaves the block while `writer` is still held, which is what poisons the lock.
  EXPECT_THROW(
      {
        auto writer = lock_db(app());
        throw std::runtime_error("fault");
      },
      std::runtime_error);
  // Confirms the precondition: taking the lock now fails, so the two reads that follow can only
  // succeed by not needing it.
  ASSERT_FALSE(lock_db(app()));

  auto detail = medicine_detail(app(), store, {id});
  ASSERT_TRUE(detail) << refusal(detail);
  EXPECT_EQ(detail->medicine.name, "Held");
  auto sheet = count_detail(app(), store, {count->count.id});
  ASSERT_TRUE(sheet) << refusal(sheet);
  EXPECT_EQ(sheet->count.id, count->count.id);
}

}  // namespace
}  // namespace rv::app
