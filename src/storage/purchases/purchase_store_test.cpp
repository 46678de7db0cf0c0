#include "storage/purchases/purchase_store.hpp"

#include <gtest/gtest.h>

#include "storage/rows_test_support.hpp"

namespace rv::storage {
namespace {

using PurchaseStoreTest = testing::MigratedDbTest;

TEST_F(PurchaseStoreTest, ABillReadsWithItsOrderMoneyAndLiveLinesInPositionOrder) {
  const RowId supplier = new_row_id();
  const RowId po = put("purchase_orders", {{"po_no", "PHPO/2526/000003"}, {"supplier_id", supplier},
                                           {"order_date", "2026-12-01"}});
  const RowId bill = put("purchases", {{"supplier_id", supplier}, {"supply", "inter"}, {"invoice_no", "INV-9"},
                                       {"gross", 10000}, {"taxable", 10000}, {"igst", 1200},
                                       {"round_off", -20}, {"total", 11180}, {"status", "cancelled"},
                                       {"cancelled_at", 77}, {"po_id", po}});
  for (std::int64_t position : {2, 1, 3}) {
    put("purchase_lines", {{"purchase_id", bill}, {"line_position", position}, {"name", fmt::format("L{}", position)},
                           {"pack_size", 10}, {"mrp", 100}, {"qty", 1}, {"units", 10}, {"medicine_id", new_row_id()}, {"batch_id", new_row_id()}, {"gst_bp", 1200}, {"discount_bp", 500},
                           {"total", position}, {"deleted_at", position == 3 ? SqlValue(1) : SqlValue()}});
  }

  auto read = load_purchase(db_, bill);
  ASSERT_TRUE(read) << describe_storage_error(read.error());
  EXPECT_EQ(read->supply, domain::Supply::Inter);
  EXPECT_EQ(read->status, domain::DocStatus::Cancelled);
  EXPECT_EQ(read->cancelled_at, 77);
  EXPECT_EQ(read->po_id, po);
  EXPECT_EQ(read->po_no, "PHPO/2526/000003");
  EXPECT_EQ(read->totals, (domain::DocTotals{10000, 0, 10000, 0, 0, 1200, 11200, -20, 11180}));
  EXPECT_EQ(read->note, "");

  auto lines = load_purchase_lines(db_, bill);
  ASSERT_TRUE(lines);
  ASSERT_EQ(lines->size(), 2U);
  EXPECT_EQ((*lines)[0].name, "L1");
  EXPECT_EQ((*lines)[0].discount_bp, 500U);
  EXPECT_EQ((*lines)[0].calc.total, 1);
  EXPECT_EQ((*lines)[1].name, "L2");

  ASSERT_TRUE(db_.execute("UPDATE purchases SET deleted_at = 1 WHERE id = ?1", bill.text()));
  EXPECT_EQ(load_purchase(db_, bill).error().kind, StorageErrorKind::NotFound);
}

}  // namespace
}  // namespace rv::storage
