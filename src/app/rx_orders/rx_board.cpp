/*
 * Builds the prescription-order board from stored orders. rx_board reads the clock once and takes
 * the lock, build_rx_board lists the orders and fetches their barcodes, and make_rx_card turns an
 * order into a card. That last step touches neither database nor clock, so its result depends on
 * its arguments alone.
 */
#include "app/rx_orders/rx_board.hpp"

#include <utility>

#include <fmt/format.h>

#include "app/base/locked_read.hpp"
#include "domain/try.hpp"
#include "storage/rx_orders/rx_order_store.hpp"

namespace rv::app {
namespace {

std::string_view source_chip(RxSource source) {
  switch (source) {
    case RxSource::Phone: return "Phone";
    case RxSource::Whatsapp: return "WhatsApp";
    case RxSource::Counter: return "Counter";
    case RxSource::Other: return "Order";
  }
  // Reached when the value is none of the named sources, so such an order still gets a chip.
  return "Order";
}

}  // namespace

BoardCard make_rx_card(const RxOrder& o, std::vector<std::string> barcodes, const domain::Date& today) {
  const std::string today_text = domain::format_date(today);
  const bool open = !rx_order_closed(o.status);
  // Dates are year-month-day text, so text order is date order: "2025-03-09" is before
  // "2025-03-10". An empty date would sort before them all, hence the first test.
  const bool late = !o.due_by.empty() && open && o.due_by < today_text;

  BoardCard card;
  card.key = fmt::format("rx:{}", o.id.text());
  card.column = o.status == RxStatus::Cancelled ? "delivered" : std::string(wire::wire_name(o.status));
  card.kind = BoardCardKind::RxOrder;
  card.id = o.id;
  card.version = o.version;
  card.party_id = o.customer_id;
  card.number = o.order_no;
  card.title = o.customer_name.empty() ? o.customer_phone : o.customer_name;
  card.party = card.title;

  switch (o.status) {
    case RxStatus::OnHold:
      card.chip = o.hold_reason.empty() ? "On hold" : o.hold_reason;
      card.tone = BoardTone::Amber;
      break;
    case RxStatus::Queue:
      card.chip = late ? "Late" : source_chip(o.source);
      card.tone = late ? BoardTone::Red : BoardTone::Gray;
      break;
    case RxStatus::Packing:
      card.chip = fmt::format("{}/{} packed", o.packed, o.lines);
      card.tone = BoardTone::Blue;
      break;
    case RxStatus::Ready:
      card.chip = o.delivery == RxDelivery::Home ? "To deliver" : "For pickup";
      card.tone = BoardTone::Green;
      break;
    case RxStatus::Delivered:
      card.chip = o.bill_no.value_or("Billed");
      card.tone = BoardTone::Green;
      break;
    case RxStatus::Cancelled:
      card.chip = "Cancelled";
      card.tone = BoardTone::Gray;
      break;
  }
  // Must follow the switch, as it overrides the blue of packing and the green of ready. Delivered
  // and cancelled orders keep their tones because late requires an open order.
  if (late && o.status != RxStatus::OnHold) card.tone = BoardTone::Red;

  card.detail = fmt::format("{} item{}", o.lines, o.lines == 1 ? "" : "s");
  if (o.delivery == RxDelivery::Home) card.detail += " · home delivery";
  if (!o.due_by.empty() && open) card.detail += fmt::format(" · by {}", o.due_by);
  if (o.photos > 0) card.detail += " · Rx photo";

  card.codes = std::move(barcodes);
  card.codes.push_back(o.order_no);
  if (!o.customer_phone.empty()) card.codes.push_back(o.customer_phone);
  if (o.bill_no) card.codes.push_back(*o.bill_no);

  // The choice rests on whether a bill total is present, not on its size, so a bill of 0 still
  // counts as billed.
  card.amount = o.bill_total.value_or(o.est_total);
  card.amount_note = o.bill_total ? "billed" : "est.";
  // The Indian calendar day of creation, not the UTC one: 20:00 UTC on 9 March is already 10
  // March. Age counts from here, not from the last status change.
  card.date = domain::format_date(domain::ist_date_from_ms(o.created_at));
  card.age_days = days_between(card.date, today);
  return card;
}

storage::StorageResult<Board> build_rx_board(storage::Db& db, const domain::Date& today, std::int64_t now_ms) {
  const std::string today_text = domain::format_date(today);
  RV_ASSIGN(std::vector<RxOrder> orders,
            storage::list_rx_board_orders(db, today_text, now_ms - kRxClosedShownMs, kRxBoardCards));
  Board board{today_text, {}, false};
  board.cards.reserve(orders.size());
  for (const RxOrder& order : orders) {
    // One more query per order, run while the caller's lock is held, so the card limit also bounds
    // this work.
    RV_ASSIGN(std::vector<std::string> barcodes, storage::list_rx_order_barcodes(db, order.id));
    board.cards.push_back(make_rx_card(order, std::move(barcodes), today));
  }
  return board;
}

AppResult<Board> rx_board(AppState& app, const Actor&) {
  // One reading serves both the business date and the cutoff for closed orders, so they can't fall
  // on different sides of midnight.
  const std::int64_t now = domain::now_ms();
  const domain::Date today = domain::ist_date_from_ms(now);
  return read_locked(app, [&](storage::Db& db) { return build_rx_board(db, today, now); });
}

}  // namespace rv::app
