/*
 * Checks the low-stock query on a small set of medicines, batches, bills and orders put straight
 * into a migrated database. The fixture's helpers each add one piece of that history, and the test
 * then asks for the list once without a supplier and once for each of two suppliers. The date
 * passed to the query decides which batches still count.
 */
#include "storage/purchases/reorder_store.hpp"

#include <gtest/gtest.h>

#include "storage/rows_test_support.hpp"

namespace rv::storage {
namespace {

class ReorderStoreTest : public testing::MigratedDbTest {
 protected:
  RowId medicine(std::string name, std::int64_t level) {
    return put("medicines", {{"name", name}, {"name_key", name}, {"manufacturer", "Cipla"}, {"pack_size", 10},
                             {"pack_label", "10 tabs"}, {"gst_rate_bp", 1200}, {"reorder_units", level}});
  }
  // The expiry is part of the batch number, so two batches of one medicine get different numbers
  // as long as their expiries differ.
  void batch(const RowId& medicine_id, std::int64_t units, std::string expiry) {
    put("batches", {{"medicine_id", medicine_id}, {"batch_no", "B" + expiry}, {"expiry", expiry},
                    {"mrp_paise", 100}, {"sale_paise", 100}, {"qty_units", units}});
  }
  // One bill with a single line of one paid pack, so the bill's date and status alone decide
  // whether it is the last purchase.
  void bought(const RowId& medicine_id, const RowId& supplier, std::string name, std::string date,
              std::int64_t rate, std::string status = "posted") {
    const RowId bill = put("purchases", {{"supplier_id", supplier}, {"supplier_name", name}, {"supply", "intra"},
                                         {"received_date", date}, {"status", status}});
    put("purchase_lines", {{"purchase_id", bill}, {"medicine_id", medicine_id}, {"batch_id", new_row_id()},
                           {"pack_size", 10}, {"qty", 1}, {"units", 10}, {"rate", rate}, {"mrp", 100}});
  }
  void ordered(const RowId& medicine_id, std::string status, std::int64_t qty, std::int64_t received) {
    const RowId po = put("purchase_orders", {{"supplier_id", new_row_id()}, {"status", status},
                                             {"order_date", "2026-12-01"}});
    put("purchase_order_lines", {{"po_id", po}, {"medicine_id", medicine_id}, {"name", "x"}, {"qty", qty},
                                 {"received", received}});
  }
};

TEST_F(ReorderStoreTest, LowStockReadsEmptiestFirstWithTheLastPaidSupplierAndWhatIsOnOrder) {
  const RowId apex = new_row_id();
  const RowId zen = new_row_id();
  // Half has 10 usable units against a level of 20, a ratio of 0.5, so it follows Empty at 0 / 10.
  // Counting the expired 50 would give 60 and drop it from the list.
  const RowId half = medicine("Half", 20);
  batch(half, 10, "2027-06-30");
  batch(half, 50, "2026-12-01");  // expired by the date asked: counts as none
  const RowId empty = medicine("Empty", 10);
  const RowId full = medicine("Full", 10);
  // One unit above the level of 10 keeps Full out.
  batch(full, 11, "2027-06-30");
  medicine("Unlevelled", 0);

  bought(half, apex, "Apex", "2026-11-01", 400);
  bought(half, zen, "Zen", "2026-11-20", 450);
  // The newest bill by date, but cancelled, so Zen's rate of 450 stands.
  bought(half, apex, "Apex", "2026-12-01", 999, "cancelled");
  // Due packs are 5 - 2 = 3 here and 1 - 0 = 1 on the open order, 4 together; the closed order's 9
  // add nothing.
  ordered(half, "partial", 5, 2);
  ordered(half, "open", 1, 0);
  ordered(half, "closed", 9, 0);

  auto low = query_low_stock(db_, "2026-12-10", std::nullopt);
  ASSERT_TRUE(low) << describe_storage_error(low.error());
  ASSERT_EQ(low->size(), 2U);
  const LowStockMedicine& first = (*low)[0];
  EXPECT_EQ(first.medicine_id, empty);
  EXPECT_EQ(first.stock_units, 0);
  EXPECT_EQ(first.last_supplier_id, std::nullopt);
  EXPECT_EQ(first.last_rate, std::nullopt);
  EXPECT_EQ(first.on_order, 0);
  const LowStockMedicine& second = (*low)[1];
  EXPECT_EQ(second.name, "Half");
  EXPECT_EQ(second.manufacturer, "Cipla");
  EXPECT_EQ(second.pack_label, "10 tabs");
  EXPECT_EQ(second.pack_size, 10);
  EXPECT_EQ(second.stock_units, 10);
  EXPECT_EQ(second.reorder_units, 20);
  EXPECT_EQ(second.last_supplier_id, zen);
  EXPECT_EQ(second.last_supplier, "Zen");
  EXPECT_EQ(second.last_rate, 450);
  EXPECT_EQ(second.on_order, 4);

  // Empty drops out as it has no purchase to match. Apex gets an empty list since its only posted
  // bill is older than Zen's.
  auto from_zen = query_low_stock(db_, "2026-12-10", zen);
  ASSERT_TRUE(from_zen);
  ASSERT_EQ(from_zen->size(), 1U);
  EXPECT_EQ((*from_zen)[0].medicine_id, half);
  EXPECT_TRUE(query_low_stock(db_, "2026-12-10", apex)->empty());
}

}  // namespace
}  // namespace rv::storage
