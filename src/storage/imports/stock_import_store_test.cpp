// The import's writes of many rows leave exactly the rows and change-log rows that the row
// writers one at a time leave (ids and times aside), for the commit and for its undo.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "domain/dates.hpp"
#include "storage/imports/import_records.hpp"
#include "storage/imports/stock_import_store.hpp"
#include "storage/medicines/stock_test_support.hpp"
#include "storage/rows.hpp"

namespace rv::storage {
namespace {

// The import covers one medicine already on the list and one new one, and a batch is sold out
// before the undo, so both sides of each branch in the bulk writes are run.
class StockImportStoreTest : public testing::StockDbTest {
 protected:
  void SetUp() override {
    StockDbTest::SetUp();
    // This medicine and its batch are written before the mark that a run takes, so they stay out
    // of the listings unless the import or the undo changes them.
    existing_ = add_medicine("Dolo 650");
    add_batch(existing_, testing::BatchSpec("D1", "2030-01-31").units(40));
    // The quotes and the tab check that awkward characters are stored alike by both ways of
    // writing.
    MedicineFields fresh = fields("Crocin \"Advance\"\t500", 15);
    fresh.manufacturer = "GSK";
    fresh.salt = "Paracetamol 500 mg";
    fresh.barcode = "8901234567890";
    fresh.gst_rate_bp = 1200;
    fresh.hsn = "3004";
    medicines_ = {{existing_, {}}, {std::nullopt, fresh}};
    // The leading number is an index into medicines_: D2 goes to the existing medicine, C1 and C2
    // to the new one. C1 has no cost, so a null is compared too.
    batches_ = {{0, {"D2", "2031-06-30", std::nullopt, 3500, 3200, 2500}, 30},
                {1, {"C1", "2030-03-31", std::nullopt, 2000, 2000, std::nullopt}, 45},
                {1, {"C2", "2030-04-30", std::nullopt, 2000, 1900, 1500}, 15}};
  }

  // What the commit wrote, then what the undo wrote, as the rows of every table they touched
  // and the change-log rows in order: times left out, every id named by its first appearance.
  struct Written {
    std::vector<std::string> commit, undo;
  };

  // Picks rows through the change log, so a row of these tables that was written without a log
  // entry would not be listed. `ids` is carried from one call to the next.
  std::vector<std::string> rows_since(std::int64_t mark, std::map<std::string, int>& ids) {
    std::vector<std::string> out;
    const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
    // Copies the text between matches and puts a number in place of each id: the first id seen
    // becomes #0, the next new one #1, and a repeated id keeps its number.
    const auto named = [&](std::string text) {
      std::string result;
      auto at = text.cbegin();
      for (std::sregex_iterator it(text.begin(), text.end(), uuid), end; it != end; ++it) {
        result.append(at, (*it)[0].first);
        const auto [entry, added] = ids.try_emplace(it->str(), static_cast<int>(ids.size()));
        result += "#" + std::to_string(entry->second);
        at = (*it)[0].second;
      }
      // The undo's time in the import row's change-log payload.
      return std::regex_replace(result.append(at, text.cend()), std::regex("\\b1[0-9]{12}\\b"), "<ms>");
    };
    // ASSERT_TRUE can stand only in a function that returns void, which this lambda does and
    // rows_since does not.
    const auto read = [&](const std::string& label, const std::string& sql) {
      auto stmt = db_.prepare(sql);
      ASSERT_TRUE(stmt);
      stmt->bind_all(mark);
      while (stmt->step().value_or(false)) {
        std::string row = label;
        for (int c = 0; c < stmt->column_count(); ++c) {
          const std::string name = sqlite3_column_name(stmt->raw(), c);
          // These values differ from run to run, but whether they are set must agree: deleted_at
          // is null after the commit and set after the undo.
          if (name == "created_at" || name == "updated_at" || name == "at" || name == "seq" ||
              name == "deleted_at" || name == "undone_at") {
            row += " " + name + (stmt->is_null(c) ? "=null" : "=set");
            continue;
          }
          row += " " + name + "=" + (stmt->is_null(c) ? "null" : named(stmt->text(c)));
        }
        out.push_back(row);
      }
    };
    // Rowid order is the order of insertion, so both runs meet their new ids in the same sequence
    // and number them alike.
    for (const std::string table : {"imports", "medicines", "batches", "stock_moves"}) {
      read(table, fmt::format("SELECT * FROM {0} WHERE id IN (SELECT entity_id FROM change_log WHERE "
                              "seq > ?1 AND entity = '{0}') ORDER BY rowid",
                              table));
    }
    // The whole log is listed in sequence, so the comparison also covers the order of the writes,
    // such as a balance's update before the batch's deletion.
    read("log", "SELECT * FROM change_log WHERE seq > ?1 ORDER BY seq");
    return out;
  }

  // Runs the commit and the undo by `commit` and `undo` in a transaction rolled back after.
  Written run(const std::function<void(const RowId&)>& commit,
              const std::function<void(const UndoImport&)>& undo) {
    Written written;
    // Shared by both listings, so that a batch has the same number in the undo as in the commit.
    std::map<std::string, int> ids;
    // Checks in this function are EXPECTs, which let it go on to the ROLLBACK; without that the
    // second run would start from the first one's rows.
    EXPECT_TRUE(db_.exec("BEGIN"));
    const std::int64_t start = last_change_seq(db_).value_or(-1);
    const RowId import_id = new_row_id();
    commit(import_id);
    written.commit = rows_since(start, ids);
    // One batch sold out before the undo: its balance is 0 then.
    auto sold = list_import_batches(db_, import_id);
    EXPECT_TRUE(sold && sold->size() == 3);
    // EXPECT does not stop the run, and back() on an empty list is undefined.
    if (sold && !sold->empty()) {
      EXPECT_TRUE(apply_stock_move(db_, identity_, sold->back().id,
                                   {"", -sold->back().qty_units, std::nullopt, StockMoveKind::Sale}));
    }
    // A second mark, taken after the sale, keeps the sale's own move and log rows out of the
    // undo's listing.
    const std::int64_t undo_start = last_change_seq(db_).value_or(-1);
    // Listed again because the sale changed a balance; the first list still holds the old one.
    auto batches = list_import_batches(db_, import_id);
    auto medicines = list_import_medicines_without_batches(db_, import_id);
    EXPECT_TRUE(batches && medicines);
    // The new medicine alone is to be deleted; the existing one was there before the import.
    EXPECT_EQ(medicines.value_or(std::vector<RowId>{}).size(), 1U);
    if (batches && medicines) undo({*batches, import_id, *medicines});
    written.undo = rows_since(undo_start, ids);
    EXPECT_TRUE(db_.exec("ROLLBACK"));
    return written;
  }

  RowId existing_;
  std::vector<ImportedMedicine> medicines_;
  std::vector<ImportedBatch> batches_;
  // The closing figures agree with the fixture: 1 new medicine, 3 batches and 30 + 45 + 15 = 90
  // units.
  const NewImport import_{"list.csv", "ab12", "Agency", 3, 1, 3, 90};
};

TEST_F(StockImportStoreTest, WritesWhatTheRowWritersWouldWrite) {
  // The reference result, built with one call for each row in the order that the bulk writes must
  // reproduce.
  const Written by_rows = run(
      [&](const RowId& import_id) {
        ASSERT_TRUE(insert_import(db_, identity_, import_id, import_));
        std::vector<RowId> ids;
        for (const ImportedMedicine& m : medicines_) {
          ids.push_back(m.existing ? *m.existing : insert_medicine(db_, identity_, m.fields, import_id).value());
        }
        for (const ImportedBatch& b : batches_) {
          const RowId batch = insert_batch(db_, identity_, ids[b.medicine], b.batch, import_id).value();
          // The 0 is the balance that the new batch holds before its opening move.
          ASSERT_TRUE(apply_stock_move_to_held(db_, identity_, {batch, ids[b.medicine].text(), 0},
                                               {"", b.units, StockReference{"imports", import_id.text()},
                                                StockMoveKind::Opening}));
        }
      },
      [&](const UndoImport& undo) {
        // A sold-out batch skips the move, since the ledger refuses a quantity of zero, and goes
        // straight to its deletion.
        for (const ImportBatch& b : undo.batches) {
          if (b.qty_units > 0) {
            ASSERT_TRUE(apply_stock_move_to_held(
                db_, identity_, {b.id, b.medicine_id, b.qty_units},
                {"Import undone", -b.qty_units, StockReference{"imports", undo.import_id.text()},
                 StockMoveKind::Adjust}));
          }
          ASSERT_TRUE(soft_delete(db_, kBatchesTable, identity_, b.id));
        }
        for (const RowId& m : undo.medicines) ASSERT_TRUE(soft_delete(db_, kMedicinesTable, identity_, m));
        ASSERT_TRUE(update_row(db_, kImportsTable, identity_, undo.import_id, std::nullopt,
                               {{"undone_at", domain::now_ms()}, {"undone_by", identity_.created_by}}));
      });
  const Written at_once = run(
      [&](const RowId& import_id) {
        ASSERT_TRUE(write_stock_import(db_, identity_, import_id, import_, medicines_, batches_));
      },
      [&](const UndoImport& undo) { ASSERT_TRUE(undo_stock_import(db_, identity_, undo, domain::now_ms())); });

  EXPECT_EQ(at_once.commit, by_rows.commit);
  EXPECT_EQ(at_once.undo, by_rows.undo);
  // Two runs that wrote nothing would also compare equal; this rules that out.
  EXPECT_GT(by_rows.commit.size(), 12U);  // 1 import, 1 medicine, 3 batches, 3 moves and their log
}

// The bad figure is on the last batch, so the import row, the new medicine and two batches are
// already written when the refusal comes.
TEST_F(StockImportStoreTest, ABatchWithoutUnitsFailsAsTheLedgerRefusesIt) {
  for (const auto& [units, message] : {std::pair{std::int64_t{0}, "Quantity can't be zero"},
                                       std::pair{std::int64_t{-3}, "Only 0 in stock in this batch"}}) {
    batches_.back().units = units;
    ASSERT_TRUE(db_.exec("BEGIN"));
    auto written = write_stock_import(db_, identity_, new_row_id(), import_, medicines_, batches_);
    // Rolled back before the result is checked, so a failed assertion leaves no open transaction
    // and the next round starts from the same rows.
    ASSERT_TRUE(db_.exec("ROLLBACK"));
    ASSERT_FALSE(written);
    EXPECT_NE(describe_storage_error(written.error()).find(message), std::string::npos)
        << describe_storage_error(written.error());
  }
}

}  // namespace
}  // namespace rv::storage
