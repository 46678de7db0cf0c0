/*
 * Checks both bill starts against a real store filled by the order fixture. SetUp adds medicines
 * for the ways a line can fare: good stock, expired stock, no stock, and stock of an inactive
 * medicine. The tests then create orders or post a bill, start a new bill from them, and compare
 * lines, skipped names and party. Some states are written straight into the tables by SQL, with
 * the lock held in a short block.
 */
#include "app/rx_orders/bill_starts.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/rx_orders/rx_order_test_fixture.hpp"
#include "app/sales/bill_cancellation.hpp"
#include "storage/medicines/medicine_store.hpp"

namespace rv::app {
namespace {

using testing::RxOrderTest;

class BillStartsTest : public RxOrderTest {
 protected:
  void SetUp() override {
    RxOrderTest::SetUp();
    // A second Crocin batch of 100 units brings its stock to the 200 that a test expects, and lets
    // one sale line draw on two batches.
    batch(crocin_, "C2", date_in_days(300), 100, 2000);
    stale_ = tablets("Stale");
    batch(stale_, "S1", date_in_days(-10), 20, 1000);  // only expired stock: still in hand
    // No batch is added for this one, so it fails the stock test while still active; Idle below is
    // the reverse, with 20 units but inactive.
    empty_ = tablets("Empty");
    idle_ = tablets("Idle");
    batch(idle_, "I1", date_in_days(200), 20, 1000);
    auto db = lock_db(app());
    // The first star unwraps the lock result and the second the guard, giving the database itself.
    EXPECT_TRUE(storage::update_medicine_active(**db, app().identity, idle_, 1, false));
  }

  // Flattens lines to texts such as "Crocin 15", so one vector comparison checks names, units and
  // order together.
  std::vector<std::string> offered(const std::vector<RepeatLine>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(l.medicine.name + " " + std::to_string(l.units));
    return out;
  }

  // Whether repeat_bill answered null.
  bool no_bill(const storage::RowId& customer_id) {
    auto repeat = repeat_bill(app(), admin_, {customer_id});
    EXPECT_TRUE(repeat) << refusal(repeat);
    // A failed call gives false as well as a test failure, so an error can't pass for "no bill".
    return repeat && !repeat->has_value();
  }

  storage::RowId stale_, empty_, idle_;
};

TEST_F(BillStartsTest, AnOrderOffersOneLinePerMedicineAndNamesTheRest) {
  // Crocin's 10 and 5 lie apart in the order and must still join as 15 in the place of the first.
  // Empty also comes twice, to show that its name is repeated.
  const RxOrderDetail d = created(order_input(
      {rx_line(crocin_, 10), rx_line(empty_, 3), rx_line(stale_, 4), rx_line(crocin_, 5), rx_line(empty_, 2),
       rx_line(idle_, 1)}));
  auto start = rx_bill_start(app(), admin_, {d.order.id});
  ASSERT_TRUE(start) << refusal(start);
  EXPECT_EQ(start->bill_request_id, d.order.bill_request_id);
  EXPECT_EQ(offered(start->lines), (std::vector<std::string>{"Crocin 15", "Stale 4"}));
  EXPECT_EQ(start->skipped, (std::vector<std::string>{"Empty", "Empty", "Idle"}));
  EXPECT_EQ(start->lines[0].medicine.stock_units, 200);
  EXPECT_EQ(detail(d.order.id).order.status, RxStatus::Queue) << "starting a bill changes nothing";
}

TEST_F(BillStartsTest, ThePartyComesFromTheOrderAndItsCustomer) {
  RxInput in = order_input({rx_line(crocin_, 10)});
  in.patient_name = "Lakshmi";
  in.prescriber_name = "Dr. Nair";
  auto walk_in = rx_bill_start(app(), admin_, {created(in).order.id});
  ASSERT_TRUE(walk_in) << refusal(walk_in);
  const storage::BillParty& p = walk_in->party;
  EXPECT_EQ(p.customer_id, std::nullopt);
  EXPECT_EQ(p.customer_name, "Meena");
  EXPECT_EQ(p.customer_phone, "9847012345");
  EXPECT_EQ(p.customer_address, "");
  EXPECT_EQ(p.customer_gstin, "");
  EXPECT_EQ(p.customer_state, "");
  EXPECT_EQ(p.patient_name, "Lakshmi");
  EXPECT_EQ(p.prescriber_id, std::nullopt) << "even with the doctor's name";
  EXPECT_EQ(p.prescriber_name, "Dr. Nair");
  EXPECT_TRUE(p.rx_note.starts_with("Order PHRX/")) << p.rx_note;

  // The same input now gets a saved customer but still no address, so the address, GSTIN and state
  // expected below can come from nowhere but the customer's record.
  in.customer_id = customer("Ravi", 0, 0, "32AAAAA0000A1Z5", "32");
  auto saved = rx_bill_start(app(), admin_, {created(in).order.id});
  ASSERT_TRUE(saved) << refusal(saved);
  EXPECT_EQ(saved->party.customer_id, in.customer_id);
  EXPECT_EQ(saved->party.customer_address, "Near the temple") << "the customer's address when the order has none";
  EXPECT_EQ(saved->party.customer_gstin, "32AAAAA0000A1Z5");
  EXPECT_EQ(saved->party.customer_state, "32");
  in.address = "Ward 4";
  EXPECT_EQ(rx_bill_start(app(), admin_, {created(in).order.id})->party.customer_address, "Ward 4");
}

TEST_F(BillStartsTest, OpenOrdersStartABillClosedOnesDoNot) {
  const RxOrderDetail d = created(order_input({rx_line(crocin_, 10)}));
  EXPECT_TRUE(rx_bill_start(app(), admin_, {d.order.id}));
  EXPECT_TRUE(rx_bill_start(app(), admin_, {moved(d, RxStatus::OnHold, "Waiting for payment").order.id}));
  // The order is read again because d was taken before the move to OnHold.
  EXPECT_EQ(refusal(rx_bill_start(app(), admin_, {moved(detail(d.order.id), RxStatus::Cancelled, "Gone").order.id})),
            "This order is closed");
  EXPECT_EQ(refusal(rx_bill_start(app(), admin_, {storage::new_row_id()})), "order not found");
}

TEST_F(BillStartsTest, RepeatOffersWhatTheCustomerStillHasOfTheLastPostedBill) {
  const storage::RowId ravi = customer("Ravi");
  EXPECT_TRUE(no_bill(ravi)) << "no bill yet";
  EXPECT_TRUE(no_bill(storage::new_row_id())) << "unknown customer";

  // 150 units of Crocin go out from two batches; Vita in two lines; all of Pan comes back.
  const storage::RowId vita = tablets("Vita");
  batch(vita, "V1", date_in_days(200), 50, 1000);
  // 150 units exceed either Crocin batch of 100, so posting must split that line. With two Vita
  // lines and one of Pan, the sale has 2 + 2 + 1 = 5 lines.
  BillInput in = bill({line(crocin_, 150), line(vita, 5), line(vita, 6), line(pan_, 10)});
  in.party.customer_id = ravi;
  // The quote supplies the grand total, so the cash payment matches the bill exactly.
  const BillQuote q = quoted(in, admin_);
  ASSERT_TRUE(q.problems.empty()) << problems(q).front();
  in.payments = {cash(q.totals.grand_total)};
  auto posted = post(in, admin_);
  ASSERT_TRUE(posted) << refusal(posted);
  ASSERT_EQ(posted->lines.size(), 5u) << "Crocin from two batches";
  {
    // The block ends this hold of the lock before repeat_bill takes its own.
    auto db = lock_db(app());
    // Switched off after posting, so Vita is on the bill but can't be offered again; its two lines
    // must leave one name.
    ASSERT_TRUE((*db)->execute("UPDATE medicines SET active = 0 WHERE id = ?1", vita.text()));
    // 40 of Crocin's first batch line came back, and all of Pan.
    ASSERT_TRUE((*db)->execute("UPDATE sale_lines SET returned_units = 40 WHERE sale_id = ?1 AND position = 0",
                               posted->sale.id.text()));
    ASSERT_TRUE((*db)->execute("UPDATE sale_lines SET returned_units = units WHERE sale_id = ?1 AND medicine_id = ?2",
                               posted->sale.id.text(), pan_.text()));
  }
  auto repeat = repeat_bill(app(), admin_, {ravi});
  ASSERT_TRUE(repeat) << refusal(repeat);
  ASSERT_TRUE(repeat->has_value());
  const RepeatBill& r = **repeat;
  EXPECT_EQ(r.bill_no, posted->sale.bill_no);
  EXPECT_EQ(r.bill_date, posted->sale.bill_date);
  // 150 sold less 40 returned leaves 110, summed over the two batch lines.
  EXPECT_EQ(offered(r.lines), (std::vector<std::string>{"Crocin 110"}));
  EXPECT_EQ(r.skipped, (std::vector<std::string>{"Vita"})) << "each name once; a line fully returned leaves no trace";

  // The customer's one bill is cancelled, so the answer goes back to none rather than to a bill
  // with nothing to offer.
  auto cancelled = cancel_bill(app(), admin_, {posted->sale.id, posted->sale.version, "Wrong customer"});
  ASSERT_TRUE(cancelled) << refusal(cancelled);
  EXPECT_TRUE(no_bill(ravi)) << "a cancelled bill never counts";
}

}  // namespace
}  // namespace rv::app
