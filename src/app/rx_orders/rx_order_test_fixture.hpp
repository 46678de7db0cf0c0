#pragma once
// Test fixture of the prescription-order operations: the bill fixture's shop (medicines,
// batches, customers, actors, bills), orders taken through the real create, and short ways to
// move, tick and read them back. Test code only.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/rx_orders/rx_order_entry.hpp"
#include "app/rx_orders/rx_order_reads.hpp"
#include "app/rx_orders/rx_order_states.hpp"
#include "app/sales/bill_test_fixture.hpp"
#include "storage/rows_test_support.hpp"

namespace rv::app::testing {

class RxOrderTest : public BillTest {
 protected:
  // Two medicines in stock: Crocin at 2000 and Pan 40 at 1000 a strip of 10.
  void SetUp() override {
    BillTest::SetUp();
    crocin_ = tablets("Crocin");
    batch(crocin_, "C1", date_in_days(200), 100, 2000);
    pan_ = tablets("Pan 40");
    batch(pan_, "P1", date_in_days(200), 100, 1000);
  }

  // A phone order for Meena, picked up, with these lines.
  static RxInput order_input(std::vector<RxLineInput> lines) {
    RxInput in;
    in.source = RxSource::Phone;
    in.customer_name = "Meena";
    in.customer_phone = "9847012345";
    in.lines = std::move(lines);
    return in;
  }
  static RxLineInput rx_line(const storage::RowId& medicine_id, std::int64_t units, std::string note = "") {
    return {medicine_id, units, std::move(note)};
  }

  AppResult<RxOrderDetail> create(const RxInput& in, const storage::RowId& request_id = storage::new_row_id()) {
    return create_rx(app(), admin_, {request_id, in});
  }
  RxOrderDetail created(const RxInput& in) {
    auto order = create(in);
    EXPECT_TRUE(order) << refusal(order);
    return order ? *order : RxOrderDetail{};
  }

  AppResult<RxOrderDetail> move(const RxOrderDetail& d, RxStatus to, std::string reason = "") {
    return change_rx_status(app(), admin_, {d.order.id, d.order.version, to, std::move(reason)});
  }
  AppResult<RxOrderDetail> tick(const RxOrderLine& line, bool packed = true) {
    return tick_rx_line(app(), admin_, {line.id, packed});
  }
  // Ticks every line; the order as it is afterwards.
  RxOrderDetail tick_all(RxOrderDetail d) {
    for (const auto& line : std::vector<RxOrderLine>(d.lines)) {
      auto ticked = tick(line);
      EXPECT_TRUE(ticked) << refusal(ticked);
      if (ticked) d = *ticked;
    }
    return d;
  }
  // The order moved through the states with the given reason, failing the test on a refusal.
  RxOrderDetail moved(const RxOrderDetail& d, RxStatus to, std::string reason = "") {
    auto after = move(d, to, std::move(reason));
    EXPECT_TRUE(after) << refusal(after);
    return after ? *after : d;
  }

  RxOrderDetail detail(const storage::RowId& id) {
    auto d = load_rx_detail(app(), admin_, {id});
    EXPECT_TRUE(d) << refusal(d);
    return d ? *d : RxOrderDetail{};
  }

  // A row of any table with only the named columns given (see put_row).
  storage::RowId put(std::string_view table, const std::map<std::string, storage::SqlValue>& values) {
    auto db = lock_db(app());
    storage::RowId id = storage::testing::put_row(**db, table, values);
    EXPECT_TRUE((*db)->exec("PRAGMA foreign_keys = ON"));
    return id;
  }

  std::int64_t count(std::string_view sql) {
    auto db = lock_db(app());
    return (*db)->query_int(sql).value_or(-1);
  }

  // A bill posted under the request id (the order's bill_request_id), cash for the quote's total.
  AppResult<SaleDetail> post_for(const storage::RowId& request_id, std::vector<BillLineInput> lines) {
    BillInput in = bill(std::move(lines));
    in.request_id = request_id;
    const BillQuote q = quoted(in, admin_);
    in.payments = {cash(q.totals.grand_total)};
    return post(in, admin_);
  }

  storage::RowId crocin_, pan_;
};

}  // namespace rv::app::testing
