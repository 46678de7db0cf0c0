/*
 * Checks the order reads against a migrated database, with rows put in directly and not through
 * the store's own writers. That lets a test set up states such as a deleted line or a closed order
 * in one step.
 */
#include "storage/purchases/purchase_order_store.hpp"

#include <gtest/gtest.h>

#include "storage/rows_test_support.hpp"

namespace rv::storage {
namespace {

class PurchaseOrderStoreTest : public testing::MigratedDbTest {
 protected:
  RowId order(std::string po_no, std::string supplier_name, std::string status, std::string date) {
    return put("purchase_orders", {{"po_no", po_no}, {"supplier_id", supplier_},
                                   {"supplier_name", supplier_name}, {"status", status},
                                   {"order_date", date}, {"est_total", 5000}});
  }
  // Without deleted_at the line is live; any value there, even 1, makes it deleted, as the reads
  // test only for NULL.
  void line(const RowId& po, std::int64_t position, std::int64_t qty, std::int64_t received,
            std::optional<std::int64_t> deleted_at = std::nullopt) {
    put("purchase_order_lines", {{"po_id", po}, {"line_position", position}, {"medicine_id", new_row_id()},
                                 {"name", fmt::format("Item {}", position)}, {"qty", qty},
                                 {"received", received}, {"deleted_at", deleted_at}});
  }
  // The status decides whether the bill counts towards its order: only posted ones do.
  void bill(const RowId& po, std::string status) {
    put("purchases", {{"po_id", po}, {"supplier_id", supplier_}, {"supply", "intra"},
                      {"invoice_no", "INV"}, {"status", status}});
  }

  RowId supplier_ = new_row_id();
};

TEST_F(PurchaseOrderStoreTest, AnOrderReadsWithItsLiveLinesAndPostedBillsCounted) {
  const RowId po = order("PO/1", "Apex Pharma", "partial", "2026-12-10");
  // Put in out of order, so the later checks show that lines come back by position and not by
  // insertion.
  line(po, 2, 5, 0);
  line(po, 1, 10, 4);
  line(po, 3, 1, 0, 1);  // deleted
  bill(po, "posted");
  bill(po, "cancelled");

  auto read = load_purchase_order(db_, po);
  ASSERT_TRUE(read) << describe_storage_error(read.error());
  EXPECT_EQ(read->po_no, "PO/1");
  EXPECT_EQ(read->status, domain::PoStatus::Partial);
  EXPECT_EQ(read->est_total, 5000);
  EXPECT_EQ(read->sent_at, std::nullopt);
  EXPECT_EQ(read->items, 2);
  EXPECT_EQ(read->bills, 1);

  auto lines = load_purchase_order_lines(db_, po);
  ASSERT_TRUE(lines);
  ASSERT_EQ(lines->size(), 2U);
  EXPECT_EQ((*lines)[0].name, "Item 1");
  EXPECT_EQ((*lines)[0].received, 4);
  auto received = load_po_lines(db_, po);
  ASSERT_TRUE(received);
  ASSERT_EQ(received->size(), 2U);
  EXPECT_EQ((*received)[0].qty, 10);
  EXPECT_EQ((*received)[1].qty, 5);

  // Once deleted, the order is gone for the full read but not for the head, which looks it up by
  // id alone.
  ASSERT_TRUE(db_.execute("UPDATE purchase_orders SET deleted_at = 1 WHERE id = ?1", po.text()));
  EXPECT_EQ(load_purchase_order(db_, po).error().kind, StorageErrorKind::NotFound);
  auto head = load_po_head(db_, po);  // a bill still names it
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, domain::PoStatus::Partial);
}

TEST_F(PurchaseOrderStoreTest, TheListFiltersBySearchAndLiveOrdersNewestFirst) {
  order("PO/1", "Apex Pharma", "open", "2026-12-01");
  order("PO/2", "Apex Pharma", "closed", "2026-12-05");
  order("PO/3", "Zen Meds", "received", "2026-12-09");

  auto all = query_purchase_orders(db_, {.limit = 10});
  ASSERT_TRUE(all);
  EXPECT_EQ(all->total, 3);
  ASSERT_EQ(all->rows.size(), 3U);
  EXPECT_EQ(all->rows[0].po_no, "PO/3");

  // Both filters have to hold: the closed Apex order falls to live_only, the Zen order to the
  // search and its received status. The blanks are trimmed, and LIKE ignores case for ASCII
  // letters, so apex finds Apex.
  auto live = query_purchase_orders(db_, {.q = " apex ", .limit = 10, .live_only = true});
  ASSERT_TRUE(live);
  EXPECT_EQ(live->total, 1);
  ASSERT_EQ(live->rows.size(), 1U);
  EXPECT_EQ(live->rows[0].po_no, "PO/1");
}

}  // namespace
}  // namespace rv::storage
