/*
 * Exercises the order store's reads: rows are put straight into a test database, then the answers
 * are compared with figures worked out by hand. The first test takes one order through its detail,
 * its lines and the look-ups by bill and by request, then soft-deletes it and looks again. The
 * second checks which orders the board takes and how they are sorted, then reads the query plan.
 * None of the store's writers is called.
 */
#include "storage/rx_orders/rx_order_store.hpp"

#include <gtest/gtest.h>

#include "storage/medicines/stock_test_support.hpp"

namespace rv::storage {
namespace {

using testing::BatchSpec;

class RxOrderStoreTest : public testing::StockDbTest {
 protected:
  // Status, time and source overwrite the same keys in `more`; the other columns pass through as
  // given.
  RowId order(std::string status, std::int64_t status_at, std::map<std::string, SqlValue> more = {}) {
    more["status"] = status;
    more["status_at"] = status_at;
    more["source"] = "whatsapp";
    // A fresh request id unless the test brings its own, as it must when photos are to be found
    // under the order.
    if (!more.contains("bill_request_id")) more["bill_request_id"] = new_row_id();
    return put("rx_orders", more);
  }
  // The position is given explicitly, so lines can be inserted out of order. Each line is named
  // "Paracetamol" whatever its medicine.
  RowId line(const RowId& order_id, std::int64_t position, const RowId& medicine, std::int64_t units,
             std::int64_t packed, std::optional<std::int64_t> deleted_at = std::nullopt) {
    return put("rx_order_lines", {{"order_id", order_id}, {"line_position", position}, {"medicine_id", medicine},
                                  {"name", "Paracetamol"}, {"units", units}, {"packed", packed},
                                  {"deleted_at", deleted_at}});
  }
};

TEST_F(RxOrderStoreTest, AnOrderReadsWithItsFiguresAndItsLinesWithUnexpiredStock) {
  const RowId request = new_row_id();
  const RowId sale = put("sales", {{"bill_no", "B/7"}, {"grand_total", 4200}, {"paid", 4200}, {"supply", "intra"}});
  const RowId o = order("packing", 5, {{"delivery", "home"}, {"bill_request_id", request}, {"sale_id", sale}});
  const RowId strip = add_medicine("Paracetamol", 10);
  // On 2026-12-17 this batch has expired and the next has not. Their second prices and units
  // differ, so the results show which batch was used.
  add_batch(strip, BatchSpec("OLD", "2026-01-01").prices(3000, 2000).units(50));
  add_batch(strip, BatchSpec("NEW", "2027-06-01").prices(3000, 2500).units(30));
  // Position 2 goes in before position 1, so reading 20 units first proves the sort by position.
  line(o, 2, strip, 4, 0);
  line(o, 1, strip, 20, 1);
  // Were this line counted, there would be 3 lines, 2 packed and 33 units in the estimate.
  line(o, 3, strip, 9, 1, 1);  // deleted
  put("rx_images", {{"request_id", request}, {"mime", "image/png"}});

  auto read = read_rx_detail(db_, o, "2026-12-17");
  ASSERT_TRUE(read) << describe_storage_error(read.error());
  EXPECT_EQ(read->order.status, domain::RxStatus::Packing);
  EXPECT_EQ(read->order.source, domain::RxSource::Whatsapp);
  EXPECT_EQ(read->order.delivery, domain::Delivery::Home);
  EXPECT_EQ(read->order.bill_no, "B/7");
  EXPECT_EQ(read->order.bill_total, 4200);
  EXPECT_EQ(read->order.lines, 2);
  EXPECT_EQ(read->order.packed, 1);
  EXPECT_EQ(read->order.photos, 1);
  // The two live lines hold 20 + 4 = 24 units; at 2500 for a pack of 10 that is 6000, where the
  // expired batch's 2000 would give 4800.
  EXPECT_EQ(read->order.est_total, 24 * 2500 / 10) << "priced from the first unexpired batch";
  ASSERT_EQ(read->lines.size(), 2U);
  EXPECT_EQ(read->lines[0].units, 20);
  EXPECT_TRUE(read->lines[0].packed);
  EXPECT_EQ(read->lines[0].stock_units, 30);
  EXPECT_FALSE(read->lines[1].packed);
  // With no date the expired batch counts too: 50 + 30 = 80.
  auto every_batch = load_rx_lines(db_, o, "");
  ASSERT_TRUE(every_batch);
  EXPECT_EQ((*every_batch)[0].stock_units, 80);

  auto by_sale = find_rx_by_sale(db_, sale);
  ASSERT_TRUE(by_sale && *by_sale);
  EXPECT_EQ((*by_sale)->id, o);
  EXPECT_EQ((*by_sale)->bill_request_id, request);
  auto by_bill = find_rx_by_bill_request(db_, request);
  ASSERT_TRUE(by_bill && *by_bill);
  EXPECT_EQ((*by_bill)->status, domain::RxStatus::Packing);

  ASSERT_TRUE(db_.execute("UPDATE rx_orders SET deleted_at = 1 WHERE id = ?1", o.text()));
  EXPECT_EQ(load_rx_order(db_, o, "").error().kind, StorageErrorKind::NotFound);
  auto gone = find_rx_by_sale(db_, sale);
  // The look-up itself must succeed and answer an empty optional, whereas load_rx_order reports
  // the same deleted order as an error.
  ASSERT_TRUE(gone);
  EXPECT_FALSE(*gone);
}

TEST_F(RxOrderStoreTest, TheBoardTakesOpenOrdersAndThoseClosedSinceItsCutOffBySeekingTheStatusIndex) {
  const RowId open = order("queue", 300);
  const RowId recent = order("cancelled", 200);
  order("delivered", 50);  // closed before the cut-off
  const RowId barcoded = add_medicine(fields("Cetirizine"));
  ASSERT_TRUE(db_.execute("UPDATE medicines SET barcode = '8901' WHERE id = ?1", barcoded.text()));
  line(open, 1, barcoded, 1, 0);
  line(open, 2, barcoded, 2, 0);
  line(open, 3, add_medicine("Plain"), 1, 0);

  // The cut-off of 100 keeps the cancellation at 200 and drops the delivery at 50.
  auto board = list_rx_board_orders(db_, "2026-12-17", 100, 10);
  ASSERT_TRUE(board) << describe_storage_error(board.error());
  ASSERT_EQ(board->size(), 2U);
  EXPECT_EQ((*board)[0].id, recent) << "oldest status change first";
  EXPECT_EQ((*board)[1].id, open);
  EXPECT_EQ(list_rx_order_barcodes(db_, open), (std::vector<std::string>{"8901"})) << "each barcode once";

  auto plan = db_.prepare("EXPLAIN QUERY PLAN " + rx_board_orders_sql());
  ASSERT_TRUE(plan);
  // Column 3 of SQLite's plan rows is the readable detail.
  std::string text;
  while (*plan->step()) text += plan->text(3) + "\n";
  EXPECT_EQ(text.find("SCAN o"), std::string::npos) << text;
  EXPECT_EQ(text.find("SCAN rx_orders"), std::string::npos) << text;
  // Pins the index name and the range on status_at as SQLite words them, so renaming the index
  // fails this test.
  EXPECT_NE(text.find("rx_orders_status (status=? AND status_at>?)"), std::string::npos) << text;
}

}  // namespace
}  // namespace rv::storage
