/*
 * Checks what an order looks like when read back: its counts, price estimate, stock, photos and
 * bill, most of which are worked out from other tables at the time of reading. Batches, photos and
 * sales are therefore put into the store around an order, and the order is then read through
 * load_rx_detail or the fixture.
 */
#include "app/rx_orders/rx_order_reads.hpp"

#include <gtest/gtest.h>

#include "app/rx_orders/rx_order_test_fixture.hpp"

namespace rv::app {
namespace {

using testing::RxOrderTest;

class RxOrderReadsTest : public RxOrderTest {};

TEST_F(RxOrderReadsTest, AnOrderWithoutLinesHasNothingCountedOrPriced) {
  const RxOrderDetail d = created(order_input({}));
  EXPECT_EQ(d.order.lines, 0);
  EXPECT_EQ(d.order.packed, 0);
  EXPECT_EQ(d.order.photos, 0);
  EXPECT_EQ(d.order.est_total, 0);
  EXPECT_TRUE(d.lines.empty());
  EXPECT_EQ(d.order.sale_id, std::nullopt);
  EXPECT_EQ(d.order.bill_no, std::nullopt);
  EXPECT_EQ(d.order.bill_total, std::nullopt);
  EXPECT_TRUE(d.order.by_name && d.order.by_name->starts_with("user")) << "the user who took it";
}

// Batches are dated relative to today, so the test does not age. The one expiring today marks the
// edge: it still counts, while yesterday's does not.
TEST_F(RxOrderReadsTest, EstimateAndStockUseOnlyUnexpiredBatchesWithStock) {
  // 15 units at 4550 a strip of 10: 6825. 3 units at 999 for 10: 299 (truncated).
  const auto strips = tablets("Dolo 650");
  batch(strips, "EMPTY", date_in_days(10), 0, 100);     // first to expire, but holds nothing
  batch(strips, "OLD", date_in_days(-1), 40, 100);      // expired yesterday: neither priced nor counted
  batch(strips, "NOW", date_in_days(0), 20, 4550);      // expires today: both
  batch(strips, "LATER", date_in_days(300), 30, 9000);
  const auto cheap = tablets("Cetzine");
  batch(cheap, "C1", date_in_days(100), 50, 999);
  const auto gone = tablets("Zifi");
  batch(gone, "Z1", date_in_days(-5), 10, 5000);

  const RxOrderDetail d = created(order_input({rx_line(strips, 15), rx_line(cheap, 3), rx_line(gone, 2)}));
  // The first line is priced from the batch expiring today, 15 * 4550 / 10 = 6825; the later batch
  // at 9000 would have given 13500. The third line has no usable batch and adds nothing.
  EXPECT_EQ(d.order.est_total, 6825 + 299);
  ASSERT_EQ(d.lines.size(), 3u);
  // 20 units expiring today and 30 later; the 40 expired ones are left out.
  EXPECT_EQ(d.lines[0].stock_units, 50);
  EXPECT_EQ(d.lines[1].stock_units, 50);
  EXPECT_EQ(d.lines[2].stock_units, 0) << "no unexpired stock";
  EXPECT_EQ(d.lines[0].position, 1);
  EXPECT_EQ(d.lines[0].name, "Dolo 650");
  EXPECT_EQ(d.lines[0].pack_size, 10);
  EXPECT_EQ(d.lines[0].pack_unit, "strip");
  EXPECT_EQ(d.lines[0].loose_unit, "tablet");
  EXPECT_EQ(d.lines[0].rack, "A1");
  EXPECT_EQ(d.lines[0].barcode, "");
  EXPECT_FALSE(d.lines[0].packed);
}

TEST_F(RxOrderReadsTest, PhotosAndTheBillAreThoseOfTheBillRequest) {
  const auto m = pan_;
  const RxOrderDetail d = created(order_input({rx_line(m, 10)}));
  put("rx_images", {{"request_id", d.order.bill_request_id}, {"mime", "image/png"},
                    {"bytes", storage::SqlValue::Bytes{1, 2, 3}}});
  // A photo under an unrelated request id, which must not be counted.
  put("rx_images", {{"request_id", storage::new_row_id()}, {"mime", "image/png"},
                    {"bytes", storage::SqlValue::Bytes{1}}});
  EXPECT_EQ(detail(d.order.id).order.photos, 1) << "counted before any bill";

  // Posting a sale with the order's bill request id is what delivers the order; no status move is
  // called here.
  auto posted = post_for(d.order.bill_request_id, {line(m, 10)});
  ASSERT_TRUE(posted) << refusal(posted);
  const RxOrder after = detail(d.order.id).order;
  EXPECT_EQ(after.status, RxStatus::Delivered);
  EXPECT_EQ(after.sale_id, posted->sale.id);
  EXPECT_EQ(after.bill_no, posted->sale.bill_no);
  EXPECT_EQ(after.bill_total, posted->sale.totals.grand_total);
  EXPECT_EQ(after.photos, 1);
}

TEST_F(RxOrderReadsTest, UnknownAndDeletedOrdersAreNotFound) {
  const RxOrderDetail d = created(order_input({}));
  EXPECT_EQ(refusal(load_rx_detail(app(), admin_, {storage::new_row_id()})), "order not found");
  {
    // The inner block releases the lock before load_rx_detail takes it. The first star on db
    // unwraps the result and the second reaches the connection.
    auto db = lock_db(app());
    ASSERT_TRUE(storage::soft_delete(**db, kRxOrdersTable, app().identity, d.order.id));
  }
  EXPECT_EQ(refusal(load_rx_detail(app(), admin_, {d.order.id})), "order not found");
}

// Status and source refuse a text they don't know, and letter case counts. Delivery never refuses
// here: a text other than the exact "home" reads as pickup.
TEST_F(RxOrderReadsTest, StoredTextsReadBackByTheirRules) {
  EXPECT_EQ(parse_rx_status("on_hold"), RxStatus::OnHold);
  EXPECT_EQ(domain::describe_domain_error(parse_rx_status("Queue").error()), "invalid input: order status Queue");
  EXPECT_EQ(parse_rx_source("whatsapp"), RxSource::Whatsapp);
  EXPECT_EQ(domain::describe_domain_error(parse_rx_source("sms").error()), "invalid input: order source sms");
  EXPECT_EQ(parse_rx_delivery("home"), RxDelivery::Home);
  EXPECT_EQ(parse_rx_delivery("Home"), RxDelivery::Pickup);
  EXPECT_EQ(parse_rx_delivery(""), RxDelivery::Pickup);
}

}  // namespace
}  // namespace rv::app
