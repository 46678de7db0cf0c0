/*
 * Builds the rows that stock tests start from. A test describes a batch with a chained BatchSpec
 * and hands it to the fixture, which inserts it and, if units were asked for, adds them by an
 * opening move, so balance and ledger agree from the start. Failed inserts are reported but do not
 * end the test.
 */
#pragma once
// For tests only: a migrated database with builders for medicines and batches that go through
// the real stores, so a test names only what it is about.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "storage/medicines/medicine_store.hpp"
#include "storage/medicines/stock_ledger.hpp"
#include "storage/rows_test_support.hpp"

namespace rv::storage::testing {

// The setters return the object itself, so a spec reads as one expression: BatchSpec("B1",
// "2030-01-31").units(5) has both prices at 10000, no cost and 5 units.
struct BatchSpec {
  BatchSpec(std::string no, std::string expiry_date) : batch_no(std::move(no)), expiry(std::move(expiry_date)) {}
  BatchSpec& prices(domain::Paise m, domain::Paise s) { mrp = m; sale = s; return *this; }
  BatchSpec& costing(domain::Paise c) { cost = c; return *this; }
  BatchSpec& units(std::int64_t n) { qty = n; return *this; }

  std::string batch_no;
  std::string expiry;
  domain::Paise mrp = 10000;
  domain::Paise sale = 10000;
  std::optional<domain::Paise> cost;
  std::int64_t qty = 0;  // put in by one opening move when above 0
};

class StockDbTest : public MigratedDbTest {
 protected:
  static MedicineFields fields(std::string name, std::int64_t pack_size = 10) {
    MedicineFields f;
    f.name = std::move(name);
    f.product_type = "medicine";
    f.pack_unit = "strip";
    f.pack_size = pack_size;
    return f;
  }

  RowId add_medicine(const MedicineFields& f) {
    auto id = insert_medicine(db_, identity_, f, std::nullopt);
    EXPECT_TRUE(id) << (id ? "" : describe_storage_error(id.error()));
    return id ? *id : RowId{};
  }
  RowId add_medicine(std::string name, std::int64_t pack_size = 10) {
    return add_medicine(fields(std::move(name), pack_size));
  }

  // With units(5) the batch comes back at version 2 with one ledger row; with none it stays at
  // version 1 with an empty ledger.
  RowId add_batch(const RowId& medicine, const BatchSpec& wanted) {
    NewBatch batch{wanted.batch_no, wanted.expiry, std::nullopt, wanted.mrp, wanted.sale, wanted.cost};
    auto id = insert_batch(db_, identity_, medicine, batch, std::nullopt);
    EXPECT_TRUE(id) << (id ? "" : describe_storage_error(id.error()));
    if (id && wanted.qty > 0) {
      auto moved = apply_stock_move(db_, identity_, *id, {"", wanted.qty, std::nullopt, StockMoveKind::Opening});
      EXPECT_TRUE(moved) << (moved ? "" : describe_storage_error(moved.error()));
    }
    return id ? *id : RowId{};
  }

  // The table name is put into the SQL by formatting because SQLite can't bind a name as a
  // parameter; the values are bound.
  void set_created_at(std::string_view table, const RowId& id, std::int64_t at) {
    ASSERT_TRUE(db_.execute(fmt::format("UPDATE {} SET created_at = ?1 WHERE id = ?2", table), at, id.text()));
  }

  // A failed query is reported and gives -1, so the calling test runs on.
  std::int64_t scalar(std::string_view sql, const RowId& id) {
    auto n = db_.query_int(sql, id.text());
    EXPECT_TRUE(n) << sql;
    return n ? *n : -1;
  }

  // Not const, so a test can set created_by for some writes and clear it again.
  InstallIdentity identity_ = new_install_identity("org-1", "branch-1", "device-1");
};

}  // namespace rv::storage::testing
