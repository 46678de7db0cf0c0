/*
 * Checks the board at two levels. The card tests build orders in memory and pass a fixed date, so
 * chips, tones and ages don't depend on the day they run. The board test goes through the database
 * to check which orders are listed, in what order and with which barcodes. It moves status times
 * back by SQL instead of waiting for days to pass.
 */
#include "app/rx_orders/rx_board.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/rx_orders/rx_order_reads.hpp"
#include "app/rx_orders/rx_order_test_fixture.hpp"
#include "domain/dates.hpp"

namespace rv::app {
namespace {

using testing::RxOrderTest;

// 2025-03-10 in IST at noon.
constexpr std::int64_t kNoon = 1'741'588'200'000;
// The same day as kNoon, so ages worked out from the two agree.
const domain::Date kToday{2025, 3, 10};

// A base order that cases alter. Source, delivery and due date keep their defaults, and the
// "queued by phone" and "ready for pickup" cases rely on those being Phone and not Home.
RxOrder order(RxStatus status) {
  RxOrder o;
  // A fixed id lets the card key be compared as whole text; the result is unwrapped unchecked
  // because the literal is a valid id.
  o.id = *storage::parse_row_id("0190a0b0-c0d0-7e0f-8a0b-0c0d0e0f1011");
  o.version = 3;
  o.created_at = kNoon - 2 * 86'400'000;
  o.order_no = "PHRX/2425/000007";
  o.status = status;
  o.customer_name = "Meena";
  o.customer_phone = "9847012345";
  o.lines = 2;
  o.packed = 1;
  o.est_total = 6825;
  return o;
}

TEST(RxBoardCard, ChipToneAndColumnByStatus) {
  // Each row names a case, edits a queued order and gives the expected column, chip and tone. The
  // late rows come in pairs with rows on time, and due dates of 9 and 10 March sit on both sides
  // of the limit.
  const struct {
    const char* name;
    std::function<void(RxOrder&)> change;
    std::string column, chip;
    BoardTone tone;
  } cases[] = {
      {"on hold", [](RxOrder& o) { o.status = RxStatus::OnHold; o.hold_reason = "Waiting for stock"; },
       "on_hold", "Waiting for stock", BoardTone::Amber},
      {"on hold without a reason", [](RxOrder& o) { o.status = RxStatus::OnHold; }, "on_hold", "On hold", BoardTone::Amber},
      {"late on hold stays amber", [](RxOrder& o) { o.status = RxStatus::OnHold; o.due_by = "2025-03-09"; },
       "on_hold", "On hold", BoardTone::Amber},
      {"queued by phone", [](RxOrder&) {}, "queue", "Phone", BoardTone::Gray},
      {"queued from WhatsApp", [](RxOrder& o) { o.source = RxSource::Whatsapp; }, "queue", "WhatsApp", BoardTone::Gray},
      {"queued at the counter", [](RxOrder& o) { o.source = RxSource::Counter; }, "queue", "Counter", BoardTone::Gray},
      {"queued otherwise", [](RxOrder& o) { o.source = RxSource::Other; }, "queue", "Order", BoardTone::Gray},
      {"queued and late", [](RxOrder& o) { o.due_by = "2025-03-09"; }, "queue", "Late", BoardTone::Red},
      {"due today is not late", [](RxOrder& o) { o.due_by = "2025-03-10"; }, "queue", "Phone", BoardTone::Gray},
      {"packing", [](RxOrder& o) { o.status = RxStatus::Packing; }, "packing", "1/2 packed", BoardTone::Blue},
      {"packing and late", [](RxOrder& o) { o.status = RxStatus::Packing; o.due_by = "2025-03-01"; },
       "packing", "1/2 packed", BoardTone::Red},
      {"ready for pickup", [](RxOrder& o) { o.status = RxStatus::Ready; }, "ready", "For pickup", BoardTone::Green},
      {"ready to deliver", [](RxOrder& o) { o.status = RxStatus::Ready; o.delivery = RxDelivery::Home; },
       "ready", "To deliver", BoardTone::Green},
      {"ready and late", [](RxOrder& o) { o.status = RxStatus::Ready; o.due_by = "2025-03-09"; },
       "ready", "For pickup", BoardTone::Red},
      {"delivered", [](RxOrder& o) { o.status = RxStatus::Delivered; o.bill_no = "PH/2425/000042"; o.due_by = "2025-03-01"; },
       "delivered", "PH/2425/000042", BoardTone::Green},
      {"delivered without its bill", [](RxOrder& o) { o.status = RxStatus::Delivered; }, "delivered", "Billed", BoardTone::Green},
      {"cancelled", [](RxOrder& o) { o.status = RxStatus::Cancelled; o.due_by = "2025-03-01"; },
       "delivered", "Cancelled", BoardTone::Gray},
  };
  for (const auto& c : cases) {
    // A fresh order per row keeps one case's edits out of the next.
    RxOrder o = order(RxStatus::Queue);
    c.change(o);
    const BoardCard card = make_rx_card(o, {}, kToday);
    EXPECT_EQ(card.column, c.column) << c.name;
    EXPECT_EQ(card.chip, c.chip) << c.name;
    EXPECT_EQ(card.tone, c.tone) << c.name;
  }
}

TEST(RxBoardCard, DetailCodesAmountAndAge) {
  RxOrder o = order(RxStatus::Queue);
  o.lines = 1;
  o.delivery = RxDelivery::Home;
  o.due_by = "2025-03-12";
  o.photos = 2;
  BoardCard card = make_rx_card(o, {"8901234567890"}, kToday);
  EXPECT_EQ(card.key, "rx:0190a0b0-c0d0-7e0f-8a0b-0c0d0e0f1011");
  EXPECT_EQ(card.kind, BoardCardKind::RxOrder);
  EXPECT_EQ(card.version, 3);
  EXPECT_EQ(card.number, "PHRX/2425/000007");
  EXPECT_EQ(card.title, "Meena");
  EXPECT_EQ(card.party, "Meena");
  EXPECT_EQ(card.party_id, std::nullopt);
  EXPECT_EQ(card.medicine_id, std::nullopt);
  EXPECT_EQ(card.detail, "1 item · home delivery · by 2025-03-12 · Rx photo");
  EXPECT_EQ(card.codes, (std::vector<std::string>{"8901234567890", "PHRX/2425/000007", "9847012345"}));
  EXPECT_EQ(card.amount, 6825);
  EXPECT_EQ(card.amount_note, "est.");
  // Created two days before noon on 10 March, which gives 8 March and an age of 2.
  EXPECT_EQ(card.date, "2025-03-08");
  EXPECT_EQ(card.age_days, 2);

  // The same order is closed with its due date and home delivery left in place, so the missing
  // "by" text comes from the status and not from an empty date.
  o.status = RxStatus::Delivered;
  o.lines = 2;
  o.customer_name = "";
  o.bill_no = "PH/2425/000042";
  // The estimate of 6825 is still set, so 7000 shows that the bill's total wins over it.
  o.bill_total = 7000;
  o.photos = 0;
  card = make_rx_card(o, {}, kToday);
  EXPECT_EQ(card.detail, "2 items · home delivery") << "no wanted-by date once closed";
  EXPECT_EQ(card.title, "9847012345");
  EXPECT_EQ(card.codes, (std::vector<std::string>{"PHRX/2425/000007", "9847012345", "PH/2425/000042"}));
  EXPECT_EQ(card.amount, 7000);
  EXPECT_EQ(card.amount_note, "billed");

  // With no phone, barcodes or bill, the order number is the one code left; an empty phone must
  // not add an empty code.
  o = order(RxStatus::Queue);
  o.customer_phone = "";
  o.est_total = 0;
  card = make_rx_card(o, {}, kToday);
  EXPECT_EQ(card.codes, (std::vector<std::string>{"PHRX/2425/000007"}));
  EXPECT_EQ(card.amount, 0);
  EXPECT_EQ(card.amount_note, "est.");
}

class RxBoardTest : public RxOrderTest {};

TEST_F(RxBoardTest, OpenOrdersAndThoseClosedInTheLastThreeDays) {
  const auto m = crocin_;
  {
    auto db = lock_db(app());
    // The barcode is set directly in the table, and the block lets go of the lock before the
    // orders are created.
    ASSERT_TRUE((*db)->execute("UPDATE medicines SET barcode = '8901' WHERE id = ?1", m.text()));
  }
  // Two lines of one medicine, so its barcode would come twice if the store didn't merge repeats.
  const RxOrderDetail open = created(order_input({rx_line(m, 10), rx_line(m, 5)}));
  const RxOrderDetail recent = moved(created(order_input({})), RxStatus::Cancelled, "Bought elsewhere");
  const RxOrderDetail old = moved(created(order_input({})), RxStatus::Cancelled, "Bought elsewhere");
  const std::int64_t now = domain::now_ms();
  {
    auto db = lock_db(app());
    // Two days back is inside the three-day window and four days is outside it, so one cancelled
    // order stays and the other drops off.
    ASSERT_TRUE((*db)->execute("UPDATE rx_orders SET status_at = ?1 WHERE id = ?2", now - 2 * 86'400'000, recent.order.id.text()));
    ASSERT_TRUE((*db)->execute("UPDATE rx_orders SET status_at = ?1 WHERE id = ?2", now - 4 * 86'400'000, old.order.id.text()));
  }
  auto board = rx_board(app(), admin_);
  ASSERT_TRUE(board) << refusal(board);
  EXPECT_FALSE(board->costs);
  ASSERT_EQ(board->cards.size(), 2u);
  EXPECT_EQ(board->cards[0].id, recent.order.id) << "oldest status change first";
  EXPECT_EQ(board->cards[0].column, "delivered");
  // The open order's status was set moments ago, so it sorts after the one moved back two days.
  EXPECT_EQ(board->cards[1].id, open.order.id);
  EXPECT_EQ(board->cards[1].codes, (std::vector<std::string>{"8901", open.order.order_no, "9847012345"}))
      << "each barcode once";
  // The estimate covers both lines: 15 units for 3000, or 200 a unit.
  EXPECT_EQ(board->cards[1].amount, 3000);
}

}  // namespace
}  // namespace rv::app
