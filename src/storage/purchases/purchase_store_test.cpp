/*
 * Checks the purchase reads against rows put straight into a migrated database, so none of the
 * store's writers runs here. One test reads a bill back with its order number, totals and lines,
 * then marks it deleted. The other builds a small history for one supplier and one medicine and
 * runs the three look-ups over it, each with a key that hits and one that misses.
 */
#include "storage/purchases/purchase_store.hpp"

#include <gtest/gtest.h>

#include "storage/rows_test_support.hpp"

namespace rv::storage {
namespace {

using PurchaseStoreTest = testing::MigratedDbTest;

TEST_F(PurchaseStoreTest, ABillReadsWithItsOrderMoneyAndLiveLinesInPositionOrder) {
  const RowId supplier = new_row_id();
  // The order goes in first because the bill keeps its id in po_id; the bill's row holds no order
  // number, so the po_no expected below has to come from this row.
  const RowId po = put("purchase_orders", {{"po_no", "PHPO/2526/000003"}, {"supplier_id", supplier},
                                           {"order_date", "2026-12-01"}});
  const RowId bill = put("purchases", {{"supplier_id", supplier}, {"supply", "inter"}, {"invoice_no", "INV-9"},
                                       {"gross", 10000}, {"taxable", 10000}, {"igst", 1200},
                                       {"round_off", -20}, {"total", 11180}, {"status", "cancelled"},
                                       {"cancelled_at", 77}, {"po_id", po}});
  // Positions go in as 2, 1, 3, so reading in insertion order would give L2 before L1. Position 3
  // is marked deleted and must be missing from the result.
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
  // 11200 is stored in no column above: it is the taxable 10000 plus the IGST 1200, and the
  // round-off of -20 brings it to the total 11180.
  EXPECT_EQ(read->totals, (domain::DocTotals{10000, 0, 10000, 0, 0, 1200, 11200, -20, 11180}));
  EXPECT_EQ(read->note, "");

  auto lines = load_purchase_lines(db_, bill);
  ASSERT_TRUE(lines);
  ASSERT_EQ(lines->size(), 2U);
  EXPECT_EQ((*lines)[0].name, "L1");
  EXPECT_EQ((*lines)[0].discount_bp, 500U);
  EXPECT_EQ((*lines)[0].calc.total, 1);
  EXPECT_EQ((*lines)[1].name, "L2");

  // The row stays in the table with deleted_at set, and the read must answer as if it were gone.
  ASSERT_TRUE(db_.execute("UPDATE purchases SET deleted_at = 1 WHERE id = ?1", bill.text()));
  EXPECT_EQ(load_purchase(db_, bill).error().kind, StorageErrorKind::NotFound);
}

TEST_F(PurchaseStoreTest, ANewBillFindsItsRequestTheSupplierInvoiceAndTheLastPaidRate) {
  const RowId supplier = new_row_id();
  const RowId medicine = new_row_id();
  const RowId request = new_row_id();
  // The GRN number is built from the invoice number, so the GRN a look-up returns tells which bill
  // it matched.
  const auto bill = [&](std::string invoice, std::string status, std::string date, std::string by) {
    return put("purchases", {{"supplier_id", supplier}, {"supplier_name", by}, {"supply", "intra"},
                             {"invoice_no", invoice}, {"grn_no", "GRN/" + invoice},
                             {"status", status}, {"received_date", date}});
  };
  // Each line carries one free pack, so a qty of 0 makes a line that is free only.
  const auto line = [&](const RowId& on, std::int64_t qty, std::int64_t rate) {
    put("purchase_lines", {{"purchase_id", on}, {"medicine_id", medicine}, {"batch_id", new_row_id()},
                           {"pack_size", 10}, {"units", 10}, {"qty", qty}, {"free", 1}, {"rate", rate},
                           {"gst_bp", 1200}, {"mrp", 900}});
  };
  const RowId old = bill("A-1", "posted", "2026-11-01", "Apex");
  line(old, 5, 400);
  // Both decoys are received after the good bill. Ignoring the status would give the rate 999, and
  // ignoring the quantity would give 1, instead of 400.
  line(bill("A-2", "cancelled", "2026-12-05", "Apex"), 5, 999);  // cancelled: never the last rate
  line(bill("A-3", "posted", "2026-12-09", "Zen"), 0, 1);         // free only: never counts
  ASSERT_TRUE(db_.execute("UPDATE purchases SET request_id = ?1 WHERE id = ?2", request.text(), old.text()));

  auto by_request = find_purchase_by_request(db_, request);
  ASSERT_TRUE(by_request);
  EXPECT_EQ(*by_request, old);
  EXPECT_EQ(*find_purchase_by_request(db_, new_row_id()), std::nullopt);

  struct Case {
    std::string invoice;
    std::optional<std::string> grn;
  };
  // "a-1" must match A-1 despite its case, A-2 exists but is cancelled, and A-9 was never entered.
  for (const Case& c : {Case{"a-1", "GRN/A-1"}, Case{"A-2", std::nullopt}, Case{"A-9", std::nullopt}}) {
    auto hit = find_duplicate_invoice(db_, supplier, c.invoice);
    ASSERT_TRUE(hit) << c.invoice;
    EXPECT_EQ(*hit ? std::optional((*hit)->grn_no) : std::nullopt, c.grn) << c.invoice;
  }
  // The same number under another supplier is no duplicate.
  EXPECT_EQ(*find_duplicate_invoice(db_, new_row_id(), "A-1"), std::nullopt);

  auto last = find_last_purchase_rate(db_, medicine);
  ASSERT_TRUE(last);
  ASSERT_TRUE(*last);
  EXPECT_EQ((*last)->rate, 400);
  EXPECT_EQ((*last)->gst_bp, 1200U);
  EXPECT_EQ((*last)->mrp, 900);
  EXPECT_EQ((*last)->supplier_name, "Apex");
  EXPECT_EQ((*last)->date, "2026-11-01");
  EXPECT_EQ(*find_last_purchase_rate(db_, new_row_id()), std::nullopt);
}

}  // namespace
}  // namespace rv::storage
