/*
 * Runs order creation and editing against a real store through the shared fixture, and checks the
 * answers as well as the rows, counters and audit entries left behind. The first two tests walk
 * both sides of the input limits, the next three cover numbering and repeated or overlapping
 * requests, and the last two cover edits. Expected numbers count from an empty store, so each test
 * relies on starting with no orders.
 */
#include "app/rx_orders/rx_order_entry.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "app/rx_orders/rx_order_test_fixture.hpp"
#include "domain/dates.hpp"

namespace rv::app {
namespace {

using testing::RxOrderTest;

class RxOrderEntryTest : public RxOrderTest {
 protected:
  // Worked out from the current day as create_rx does, so the expected order numbers hold in
  // whichever year the tests run.
  static std::string fy() { return domain::financial_year_label(domain::ist_date_from_ms(domain::now_ms())); }
};

TEST_F(RxOrderEntryTest, InputChecksRefuseInOrder) {
  // One character over the limit of 120 shared by the name and the doctor.
  const std::string long_text(121, 'x');
  // Each case spoils one thing in an otherwise acceptable order, so the message can only come from
  // that change. They stand in the order in which check_rx_input tests them.
  const struct {
    const char* name;
    std::function<void(RxInput&)> change;
    std::string want;
  } cases[] = {
      {"a date that does not exist", [](RxInput& in) { in.due_by = "2025-02-30"; }, "Wanted by is not a valid date"},
      {"a date without its zeros", [](RxInput& in) { in.due_by = "2025-2-3"; }, "Wanted by is not a valid date"},
      {"a date with a time", [](RxInput& in) { in.due_by = "2025-02-03T10:00"; }, "Wanted by is not a valid date"},
      {"91 days ahead", [](RxInput& in) { in.due_by = date_in_days(91); }, "Wanted-by date is too far ahead"},
      {"a long name", [&](RxInput& in) { in.customer_name = long_text; }, "Name is too long (max 120)"},
      {"a bad phone", [](RxInput& in) { in.customer_phone = "12345"; },
       "Phone number doesn't look right — use the 10-digit number"},
      {"a long doctor", [&](RxInput& in) { in.prescriber_name = long_text; }, "Doctor is too long (max 120)"},
      {"nobody", [](RxInput& in) { in.customer_name = "  "; in.customer_phone = ""; },
       "Add the customer's name or phone"},
      {"home without an address", [](RxInput& in) { in.delivery = RxDelivery::Home; in.address = "   "; },
       "Add the address for home delivery"},
      {"101 lines", [&](RxInput& in) { in.lines.assign(101, rx_line(crocin_, 1)); }, "At most 100 medicines on one order"},
      {"an unknown customer", [](RxInput& in) { in.customer_id = storage::new_row_id(); }, "customer not found"},
      {"no units", [&](RxInput& in) { in.lines = {rx_line(crocin_, 0)}; }, "Quantity must be more than zero"},
      {"negative units", [&](RxInput& in) { in.lines = {rx_line(crocin_, -3)}; }, "Quantity must be more than zero"},
      {"too many units", [&](RxInput& in) { in.lines = {rx_line(crocin_, 100'001)}; }, "Quantity must be more than zero"},
      {"an unknown medicine", [](RxInput& in) { in.lines = {rx_line(storage::new_row_id(), 1)}; }, "medicine not found"},
      {"a long line note", [&](RxInput& in) { in.lines = {rx_line(crocin_, 1, std::string(201, 'n'))}; },
       "Line note is too long (max 200)"},
  };
  for (const auto& c : cases) {
    // A fresh input for every case, so that no earlier change leaks into the next one.
    RxInput in = order_input({rx_line(crocin_, 10)});
    c.change(in);
    EXPECT_EQ(refusal(create(in)), c.want) << c.name;
  }
  EXPECT_EQ(count("SELECT count(*) FROM rx_orders"), 0);
  // A refused input never reaches the create transaction, so not even the counter row has been
  // made.
  EXPECT_EQ(count("SELECT count(*) FROM counters WHERE scope LIKE 'rx:%'"), 0);
}

// The accepting side of the same limits: 90 days where 91 is refused, 100 lines where 101 is
// refused, and 100000 units where 100001 is refused.
TEST_F(RxOrderEntryTest, EdgesThatAreAccepted) {
  const struct {
    const char* name;
    std::function<void(RxInput&)> change;
  } cases[] = {
      {"wanted today + 90", [](RxInput& in) { in.due_by = date_in_days(90); }},
      {"wanted in the past", [](RxInput& in) { in.due_by = date_in_days(-3); }},
      {"a saved customer without name or phone",
       [&](RxInput& in) { in.customer_id = customer("Ravi"); in.customer_name = ""; in.customer_phone = ""; }},
      {"pickup without an address", [](RxInput& in) { in.address = ""; }},
      {"100 lines", [&](RxInput& in) { in.lines.assign(100, rx_line(crocin_, 1)); }},
      {"no lines", [](RxInput& in) { in.lines.clear(); }},
      {"100000 units", [&](RxInput& in) { in.lines = {rx_line(crocin_, 100'000)}; }},
  };
  for (const auto& c : cases) {
    RxInput in = order_input({rx_line(crocin_, 10)});
    c.change(in);
    auto d = create(in);
    EXPECT_TRUE(d) << c.name << ": " << refusal(d);
  }
}

TEST_F(RxOrderEntryTest, CreateNumbersTheOrderAndStoresItCleaned) {
  // Blanks around and inside the texts are deliberate: the stored order must show them trimmed,
  // and runs of inner blanks in the name reduced to one.
  RxInput in = order_input({rx_line(crocin_, 15, "  after food "), rx_line(pan_, 10)});
  in.source = RxSource::Whatsapp;
  in.customer_name = "  Meena   Iyer ";
  in.customer_phone = "+91 98470 12345";
  in.delivery = RxDelivery::Home;
  in.address = " 12, Temple Road ";
  // The padded date must come back as the bare ten characters, since the stored text is compared
  // as a date.
  in.due_by = "  " + date_in_days(2) + " ";
  in.note = "Call first";
  const RxOrderDetail d = created(in);
  // The shop's invoice prefix here is PH, and RX is added to it; the sequence is padded to six
  // digits.
  EXPECT_EQ(d.order.order_no, "PHRX/" + fy() + "/000001");
  EXPECT_EQ(d.order.status, RxStatus::Queue);
  // Equal to the millisecond, because creation uses a single clock reading for both.
  EXPECT_EQ(d.order.status_at, d.order.created_at);
  EXPECT_EQ(d.order.version, 1);
  EXPECT_EQ(d.order.source, RxSource::Whatsapp);
  EXPECT_EQ(d.order.customer_name, "Meena Iyer");
  EXPECT_EQ(d.order.customer_phone, "9847012345");
  EXPECT_EQ(d.order.address, "12, Temple Road");
  EXPECT_EQ(d.order.due_by, date_in_days(2));
  EXPECT_EQ(d.order.delivery, RxDelivery::Home);
  EXPECT_EQ(d.order.hold_reason, "");
  EXPECT_EQ(d.order.cancel_reason, std::nullopt);
  ASSERT_EQ(d.lines.size(), 2u);
  EXPECT_EQ(d.lines[0].note, "after food");
  EXPECT_EQ(d.lines[1].position, 2);
  // The detail is compared as text, so the order of its keys counts too.
  EXPECT_EQ(last_audit("rx.create"), R"({"lines":2,"order_no":"PHRX/)" + fy() + R"(/000001","source":"whatsapp"})");

  // The second order has no lines at all and still takes the next number. Its bill request id must
  // differ, or the two orders would share photos and a bill.
  const RxOrderDetail second = created(order_input({}));
  EXPECT_EQ(second.order.order_no, "PHRX/" + fy() + "/000002");
  EXPECT_NE(second.order.bill_request_id, d.order.bill_request_id);
}

TEST_F(RxOrderEntryTest, ARepeatedRequestAnswersTheFirstOrder) {
  const storage::RowId request = storage::new_row_id();
  auto first = create(order_input({rx_line(crocin_, 10)}), request);
  ASSERT_TRUE(first) << refusal(first);
  // Without a name, phone or saved customer this input would be refused. Getting an answer proves
  // that the request id is looked up before the input is checked.
  RxInput other = order_input({});
  other.customer_name = "";
  other.customer_phone = "";  // refused if it were checked
  auto again = create(other, request);
  ASSERT_TRUE(again) << refusal(again);
  EXPECT_EQ(again->order, first->order);
  EXPECT_EQ(count("SELECT count(*) FROM rx_orders"), 1);
  // The counter still stands at 1, so the repeat took no number.
  EXPECT_EQ(count("SELECT value FROM counters WHERE scope LIKE 'rx:%'"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action = 'rx.create'"), 1);
}

// The second caller may find the order at its first look-up, or may have its insert refused by the
// unique index and look again. Both paths must end with the same order.
TEST_F(RxOrderEntryTest, OverlappingCreatesWithOneRequestBothAnswerTheOrder) {
  // The threads' timing is left to the scheduler, so several rounds give both paths a chance to
  // occur.
  for (int round = 0; round < 8; ++round) {
    const storage::RowId request = storage::new_row_id();
    const RxInput in = order_input({rx_line(crocin_, 10)});
    AppResult<RxOrderDetail> a, b;
    std::thread other([&] { b = create(in, request); });
    a = create(in, request);
    // Joined before b is read, since the other thread writes it.
    other.join();
    ASSERT_TRUE(a) << refusal(a);
    ASSERT_TRUE(b) << refusal(b);
    EXPECT_EQ(a->order.id, b->order.id) << "round " << round;
  }
  EXPECT_EQ(count("SELECT count(*) FROM rx_orders"), 8);
  // Eight rounds made eight orders and the counter stands at 8: a refused insert rolled its number
  // back with the rest of its transaction.
  EXPECT_EQ(count("SELECT value FROM counters WHERE scope LIKE 'rx:%'"), 8) << "no number is lost";
}

TEST_F(RxOrderEntryTest, EditingAReadyOrderKeepsEqualTicks) {
  RxOrderDetail d = created(order_input({rx_line(crocin_, 15), rx_line(pan_, 10)}));
  // Every line has to be ticked first, since the move to ready is refused while one is unpacked.
  d = moved(tick_all(d), RxStatus::Ready);
  ASSERT_EQ(d.order.status, RxStatus::Ready);

  // The same lines again: every tick carried over, still ready.
  auto same = edit_rx_order(app(), admin_, {d.order.id, d.order.version, order_input({rx_line(crocin_, 15), rx_line(pan_, 10)})});
  ASSERT_TRUE(same) << refusal(same);
  EXPECT_EQ(same->order.status, RxStatus::Ready);
  // Just one step up: the status did not change, so only the rewrite raised the version.
  EXPECT_EQ(same->order.version, d.order.version + 1);
  EXPECT_EQ(same->order.packed, 2);
  EXPECT_NE(same->lines[0].id, d.lines[0].id) << "the lines are written again";
  EXPECT_EQ(last_audit("rx.edit"), R"({"lines":2,"order_no":")" + d.order.order_no + R"("})");

  // A changed quantity loses its tick and a new medicine comes unpacked: back to packing.
  const auto zinc = tablets("Zincovit");
  // The version comes from the previous edit's answer; the one in d is out of date by now.
  auto changed = edit_rx_order(app(), admin_, {d.order.id, same->order.version,
                                               order_input({rx_line(crocin_, 20), rx_line(pan_, 10), rx_line(zinc, 5)})});
  ASSERT_TRUE(changed) << refusal(changed);
  EXPECT_EQ(changed->order.status, RxStatus::Packing);
  // Two steps up: one for the rewrite and one for the move back to packing.
  EXPECT_EQ(changed->order.version, same->order.version + 2);
  ASSERT_EQ(changed->lines.size(), 3u);
  // The quantity went from 15 to 20, so the tick is lost. The second line still has 10 units of
  // the same medicine and keeps its tick, while the third has no old line to take one from.
  EXPECT_FALSE(changed->lines[0].packed);
  EXPECT_TRUE(changed->lines[1].packed);
  EXPECT_FALSE(changed->lines[2].packed);
  // Seven line rows have been written by now, 2, 2 and 3, and just the last three are live.
  EXPECT_EQ(changed->order.lines, 3) << "the old lines are no longer counted";
  EXPECT_EQ(changed->order.order_no, d.order.order_no);
  // This id must survive edits, because photos already sent and the later bill find the order
  // through it.
  EXPECT_EQ(changed->order.bill_request_id, d.order.bill_request_id);
}

TEST_F(RxOrderEntryTest, EditRefusesAStaleVersionAndAClosedOrder) {
  const RxOrderDetail d = created(order_input({rx_line(crocin_, 10)}));
  const RxInput in = order_input({rx_line(pan_, 10)});
  // One version behind, as if someone else had saved the order in the meantime.
  EXPECT_EQ(refusal(edit_rx_order(app(), admin_, {d.order.id, d.order.version - 1, in})),
            "record was changed by someone else; reload and try again");
  EXPECT_EQ(detail(d.order.id).lines[0].medicine_id, crocin_) << "nothing changed";
  EXPECT_EQ(refusal(edit_rx_order(app(), admin_, {storage::new_row_id(), 1, in})), "order not found");

  const RxOrderDetail cancelled = moved(d, RxStatus::Cancelled, "Customer cancelled");
  // The version passed is the current one, so the closed status is the sole ground for refusal.
  EXPECT_EQ(refusal(edit_rx_order(app(), admin_, {d.order.id, cancelled.order.version, in})), "This order is closed");
}

}  // namespace
}  // namespace rv::app
