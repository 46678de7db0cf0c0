/*
 * Checks prescription-order states on two levels: a table test asks rx_move_rule alone, and the
 * fixture tests run the real moves, ticks, edits and bills against the fixture's database and
 * compare what was stored and audited. Every operation answers with the order as read afterwards,
 * so the tests feed the newest detail into the next move. A detail kept from before a status
 * change carries an old version, and several tests use one on purpose to get a conflict.
 */
#include "app/rx_orders/rx_order_states.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "app/rx_orders/rx_order_test_fixture.hpp"
#include "app/sales/bill_cancellation.hpp"

namespace rv::app {
namespace {

using testing::RxOrderTest;

// One letter per state keeps the tables below readable as grids.
constexpr RxStatus H = RxStatus::OnHold, Q = RxStatus::Queue, P = RxStatus::Packing, R = RxStatus::Ready,
                   D = RxStatus::Delivered, C = RxStatus::Cancelled;

// One cell of the move table: "ok", "reason", "packed", or the refusal.
std::string cell(RxStatus from, RxStatus to) {
  // Folding need and refusal into one string lets the table compare a refusal word for word beside
  // the plain permissions.
  const RxMoveRule rule = rx_move_rule(from, to);
  switch (rule.need) {
    case RxMoveNeed::Nothing: return "ok";
    case RxMoveNeed::Reason: return "reason";
    case RxMoveNeed::AllPacked: return "packed";
    case RxMoveNeed::Refused: return std::string(rule.refusal);
  }
  // Reached only by a need outside the enum; "?" matches no cell of the table, so the test fails
  // there.
  return "?";
}

TEST(RxMoveRule, EveryStateToEveryTarget) {
  const std::string here = "It is already there", bill = "Bill it at the counter to deliver it",
                    billed = "This order is already billed", gone = "This order was cancelled";
  // The delivered and cancelled rows hold their own sentence even on the diagonal: delivered to
  // delivered is "already billed", not "already there", because the closed states are tested
  // before equality.
  const struct {
    RxStatus from;
    std::array<std::string, 6> to;  // on_hold, queue, packing, ready, delivered, cancelled
  } rows[] = {
      {H, {here, "ok", "ok", "packed", bill, "reason"}},
      {Q, {"reason", here, "ok", "packed", bill, "reason"}},
      {P, {"reason", "ok", here, "packed", bill, "reason"}},
      {R, {"reason", "ok", "ok", here, bill, "reason"}},
      {D, {billed, billed, billed, billed, billed, billed}},
      {C, {gone, gone, gone, gone, gone, gone}},
  };
  // Must keep the column order of `to`, since one index reads both. In the queue row, i = 3 asks
  // queue to ready and expects "packed".
  const std::array<RxStatus, 6> targets{H, Q, P, R, D, C};
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < targets.size(); ++i) {
      EXPECT_EQ(cell(row.from, targets[i]), row.to[i])
          << wire::wire_name(row.from) << " -> " << wire::wire_name(targets[i]);
    }
  }
}

// Adds a third medicine, so that a partly packed order (2 of 3) can be told from an untouched and
// a full one.
class RxOrderStatesTest : public RxOrderTest {
 protected:
  // The base set-up comes first: it builds the shop that the new medicine and its batch are put
  // into.
  void SetUp() override {
    RxOrderTest::SetUp();
    zinc_ = tablets("Zincovit");
    batch(zinc_, "Z1", date_in_days(200), 100, 1500);
  }
  RxOrderDetail three_lines() { return created(order_input({rx_line(crocin_, 10), rx_line(pan_, 10), rx_line(zinc_, 5)})); }

  // The order's status put straight in, for the tick table.
  void force_status(const storage::RowId& id, RxStatus status) {
    // Writes past the move rules and leaves the version alone. The 1 in status_at is a marker no
    // current clock time equals, so a later change of it shows that the tick wrote the status. The
    // lock guard ends with this helper, before the tick under test needs the lock.
    auto db = lock_db(app());
    ASSERT_TRUE((*db)->execute("UPDATE rx_orders SET status = ?1, status_at = 1 WHERE id = ?2", wire::wire_name(status),
                               id.text()));
  }

  storage::RowId zinc_;
};

TEST_F(RxOrderStatesTest, MovesWriteTheStatusReasonsVersionAndAudit) {
  RxOrderDetail d = created(order_input({rx_line(crocin_, 10)}));
  const std::int64_t v = d.order.version;
  d = moved(d, P);
  d = moved(d, Q, "picked the wrong bag");
  EXPECT_EQ(d.order.hold_reason, "");
  // Cleaning trims the ends and shrinks inner runs of spaces, and the audit entry below holds the
  // cleaned text too.
  d = moved(d, H, "  Waiting for   stock ");
  EXPECT_EQ(d.order.status, H);
  EXPECT_EQ(d.order.hold_reason, "Waiting for stock");
  EXPECT_EQ(last_audit("rx.move"),
            R"({"from":"queue","order_no":")" + d.order.order_no + R"(","reason":"Waiting for stock","to":"on_hold"})");
  EXPECT_EQ(refusal(move(d, H, "Other reason")), "It is already there") << "a new hold reason needs a way out first";
  d = moved(d, Q);
  EXPECT_EQ(d.order.hold_reason, "") << "leaving hold clears the reason";
  // One step for each of the four successful moves (packing, queue, on hold, queue); the refused
  // second hold adds none.
  EXPECT_EQ(d.order.version, v + 4);
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action = 'rx.move'"), 4);
  EXPECT_NE(count("SELECT count(*) FROM audit_log WHERE action = 'rx.move' AND detail LIKE '%picked the wrong bag%'"), 0)
      << "a reason given for a move that stores none is kept in the audit entry";
}

TEST_F(RxOrderStatesTest, MoveRefusals) {
  const RxOrderDetail d = three_lines();
  // Spaces alone are cleaned to an empty text before the reason is asked for, so they count as no
  // reason.
  EXPECT_EQ(refusal(move(d, H, "   ")), "Give a reason");
  EXPECT_EQ(refusal(move(d, C, "")), "Give a reason");
  // One character over kMaxRxReason, whose value is 200.
  EXPECT_EQ(refusal(move(d, C, std::string(201, 'r'))), "Reason is too long (max 200)");
  EXPECT_EQ(refusal(move(d, D)), "Bill it at the counter to deliver it");
  EXPECT_EQ(refusal(change_rx_status(app(), admin_, {storage::new_row_id(), 1, P, ""})), "order not found");

  // The first tick can change the order's status and so its version; `two` therefore always takes
  // the newest answer.
  RxOrderDetail two = *tick(d.lines[0]);
  two = *tick(two.lines[1]);
  EXPECT_EQ(refusal(move(two, R)), "Tick every medicine as packed first (2 of 3 done)");
  // With no lines, packed equals lines (0 = 0), so comparing the counts is not enough and the
  // empty order needs its own refusal.
  EXPECT_EQ(refusal(move(created(order_input({})), R)), "Tick every medicine as packed first (0 of 0 done)");

  // The version is compared before any other refusal.
  RxOrderDetail stale = two;
  // One below the stored version. Current, this order would answer differently by target: packing
  // is where it already is, ready lacks a tick, delivered needs a bill. The same conflict for all
  // six shows that the version is looked at first.
  stale.order.version -= 1;
  for (RxStatus to : {H, Q, P, R, D, C}) {
    EXPECT_EQ(refusal(move(stale, to, "x")), "record was changed by someone else; reload and try again");
  }
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action = 'rx.move'"), 0);
}

// The order goes from hold straight to ready: the ticks made in packing outlive the hold, and no
// stop in packing is needed on the way.
TEST_F(RxOrderStatesTest, ReadyNeedsEveryLinePackedFromAnyOpenState) {
  RxOrderDetail d = tick_all(three_lines());
  d = moved(d, H, "Waiting for payment");
  d = moved(d, R);
  EXPECT_EQ(d.order.status, R);
  EXPECT_EQ(d.order.hold_reason, "");
}

// Only moves to queue, packing or ready clear hold_reason, so a held order that is cancelled ends
// with both reasons. Afterwards a move names the cancellation, while a tick gives the sentence
// shared by both closed states.
TEST_F(RxOrderStatesTest, CancellingKeepsTheHoldReasonAndClosesTheOrder) {
  RxOrderDetail d = moved(three_lines(), H, "Customer will confirm");
  d = moved(d, C, "Bought elsewhere");
  EXPECT_EQ(d.order.cancel_reason, std::optional<std::string>("Bought elsewhere"));
  EXPECT_EQ(d.order.hold_reason, "Customer will confirm");
  EXPECT_EQ(refusal(move(d, Q)), "This order was cancelled");
  EXPECT_EQ(refusal(tick(d.lines[0])), "This order is closed");
}

TEST_F(RxOrderStatesTest, TickRulesByStatus) {
  // The eight cases are the four open states, each with a tick and an untick.
  const struct {
    RxStatus from;
    bool packed;
    RxStatus after;
  } cases[] = {
      {Q, true, P}, {R, false, P},                                   // the two that move the order
      {H, true, H}, {P, true, P}, {R, true, R},                      // ticks that leave it
      {H, false, H}, {Q, false, Q}, {P, false, P},                   // unticks that leave it
  };
  for (const auto& c : cases) {
    // A new order for each case, so its line starts unticked. The unticks thus repeat the stored
    // value, and ready still falls back to packing: the status follows the request, not a change
    // of the flag.
    const RxOrderDetail d = three_lines();
    force_status(d.order.id, c.from);
    auto after = tick(d.lines[1], c.packed);
    ASSERT_TRUE(after) << refusal(after);
    const std::string name = std::string(wire::wire_name(c.from)) + (c.packed ? " tick" : " untick");
    EXPECT_EQ(after->order.status, c.after) << name;
    EXPECT_EQ(after->order.status_at != 1, c.after != c.from) << name << ": status_at moves with the status only";
    EXPECT_EQ(after->lines[1].packed, c.packed) << name;
  }
  // rx.create is left out because every case creates its order through the real operation.
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action LIKE 'rx.%' AND action <> 'rx.create'"), 0)
      << "ticks write no audit entry";
}

TEST_F(RxOrderStatesTest, TickingTheLastLineLeavesTheOrderPacking) {
  const RxOrderDetail d = tick_all(three_lines());
  EXPECT_EQ(d.order.status, P);
  EXPECT_EQ(d.order.packed, 3);

  // Ticking a ticked line still writes it.
  const RxOrderDetail again = *tick(d.lines[0]);
  // The line starts at version 1; tick_all makes it 2 and the repeated tick 3.
  EXPECT_EQ(count("SELECT version FROM rx_order_lines WHERE id = '" + d.lines[0].id.text() + "'"), 3);
  EXPECT_EQ(again.order.version, d.order.version) << "no status change in packing";
}

TEST_F(RxOrderStatesTest, TickRefusesReplacedLinesAndClosedOrders) {
  const RxOrderDetail d = three_lines();
  // An edit writes new lines with new ids, so the ids in `d` no longer name a line even though
  // Crocin is still on the order.
  auto edited = edit_rx_order(app(), admin_, {d.order.id, d.order.version, order_input({rx_line(crocin_, 10)})});
  ASSERT_TRUE(edited) << refusal(edited);
  EXPECT_EQ(refusal(tick(d.lines[0])), "order line not found");
  EXPECT_EQ(refusal(tick_rx_line(app(), admin_, {storage::new_row_id(), true})), "order line not found");
  // A tick raises the order's version when it changes the status, so a move from before fails.
  auto ticked = tick(edited->lines[0]);
  ASSERT_TRUE(ticked);
  EXPECT_EQ(refusal(move(*edited, C, "late")), "record was changed by someone else; reload and try again");
}

TEST_F(RxOrderStatesTest, BillingDeliversAndCancellingTheBillBringsTheOrderBack) {
  RxOrderDetail d = moved(tick_all(created(order_input({rx_line(crocin_, 10)}))), H, "Waiting for payment");
  // The order's bill_request_id is the link: a bill posted under it delivers the order.
  auto posted = post_for(d.order.bill_request_id, {line(crocin_, 10)});
  ASSERT_TRUE(posted) << refusal(posted);
  d = detail(d.order.id);
  EXPECT_EQ(d.order.status, D) << "billing delivers an order on hold too";
  EXPECT_EQ(refusal(move(d, R)), "This order is already billed");
  EXPECT_EQ(refusal(move(d, D)), "This order is already billed");

  auto cancelled = cancel_bill(app(), admin_, {posted->sale.id, posted->sale.version, "Wrong customer"});
  ASSERT_TRUE(cancelled) << refusal(cancelled);
  // Read again because cancelling answers with the bill, not the order. The order comes back as
  // ready although it was billed from hold, and its hold reason survives because this path does
  // not go through change_rx_status.
  d = detail(d.order.id);
  EXPECT_EQ(d.order.status, R);
  EXPECT_EQ(d.order.sale_id, std::nullopt);
  EXPECT_EQ(d.order.packed, 1) << "the packing ticks stay";
  EXPECT_EQ(d.order.hold_reason, "Waiting for payment");

  // A cancelled order stays cancelled when its bill is posted anyway.
  RxOrderDetail gone = moved(created(order_input({rx_line(pan_, 10)})), C, "Not in stock");
  // The bill itself is accepted; only the link to the order is left out.
  ASSERT_TRUE(post_for(gone.order.bill_request_id, {line(pan_, 10)}));
  EXPECT_EQ(detail(gone.order.id).order.status, C);
  EXPECT_EQ(detail(gone.order.id).order.sale_id, std::nullopt);
}

}  // namespace
}  // namespace rv::app
