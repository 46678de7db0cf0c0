/*
 * Builds the purchase board in three passes: low-stock lines gathered into one card per last
 * supplier, then live orders, then bills. Each pass adds its cards in the order its rows were
 * read. A bill's place depends on what is still owed on it, so the supplier's dues are worked out
 * before the card is made, and a bill with nothing due is left out once it is old enough. The same
 * business date serves the ages, the overdue test and the cut-off for paid bills.
 */
#include "app/boards/purchase_board.hpp"

#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/base/locked_read.hpp"
#include "storage/purchases/purchase_order_store.hpp"
#include "app/purchases/purchase_records.hpp"
#include "app/purchases/reorder_list.hpp"
#include "app/purchases/supplier_ledger.hpp"
#include "domain/try.hpp"

namespace rv::app {
namespace {

constexpr std::int64_t kBoardOrders = 500;
constexpr std::int64_t kOrderFreshDays = 8;  // an order this old without goods turns amber

// Adds an "s" for any count but 1, so 0 reads "0 items".
std::string count_text(std::int64_t n, std::string_view word) {
  return fmt::format("{} {}{}", n, word, n == 1 ? "" : "s");
}

// Low-stock medicines of one last supplier (or of none).
struct ReorderGroup {
  std::optional<storage::RowId> supplier_id;
  std::string supplier_name;
  std::int64_t rows = 0;
  std::vector<std::string> names;  // the first three
  domain::Paise estimate = 0;
};

// Groups come out in the order in which their first line appears, so the order of the reorder list
// carries over to the cards. Lines that suggest no packs neither count nor open a group.
std::vector<ReorderGroup> group_reorder_lines(const std::vector<ReorderLine>& lines) {
  std::vector<ReorderGroup> groups;
  // Holds positions and not pointers, because the vector may move its elements as it grows.
  std::map<std::string, std::size_t> index;  // supplier id text ('' for none) → group
  for (const auto& line : lines) {
    if (line.suggest_packs == 0) continue;
    const std::string key = line.last_supplier_id ? line.last_supplier_id->text() : std::string();
    // The size before the push is the position the new group will take. For a known supplier the
    // stored position is kept and nothing is inserted.
    auto [it, fresh] = index.try_emplace(key, groups.size());
    if (fresh) groups.push_back({line.last_supplier_id, line.last_supplier.value_or(""), 0, {}, 0});
    ReorderGroup& g = groups[it->second];
    ++g.rows;
    if (g.names.size() < 3) g.names.push_back(line.name);
    // A line without a last rate still counts as an item but adds nothing here, so the estimate
    // may cover only part of the group.
    if (line.last_rate) g.estimate += line.suggest_packs * *line.last_rate;
  }
  return groups;
}

BoardCard reorder_card(const ReorderGroup& g, const std::string& today) {
  BoardCard card;
  // Lines without a supplier share one group, so the bare "reorder:" key occurs at most once.
  card.key = "reorder:" + (g.supplier_id ? g.supplier_id->text() : std::string());
  card.column = "to_order";
  card.kind = BoardCardKind::Reorder;
  card.party_id = g.supplier_id;
  card.number = count_text(g.rows, "item");
  card.title = g.supplier_id ? g.supplier_name : "No supplier yet";
  card.party = card.title;
  // The ellipsis depends on the row count, since names stops at three: five rows give "A1, A2, A3
  // …".
  card.detail = fmt::format("{}{}", fmt::join(g.names, ", "), g.rows > 3 ? " …" : "");
  // A zero estimate leaves the amount absent, so the card doesn't present a zero as if it were a
  // price.
  if (g.estimate != 0) card.amount = g.estimate;
  card.amount_note = "est.";
  card.date = today;
  card.chip = "Low stock";
  card.tone = BoardTone::Amber;
  return card;
}

BoardCard order_card(const storage::PurchaseOrder& o, const domain::Date& today) {
  BoardCard card;
  const bool partial = o.status == PoStatus::Partial;
  card.key = "po:" + o.id.text();
  card.column = partial ? "partial" : "ordered";
  card.kind = BoardCardKind::Order;
  card.id = o.id;
  card.version = o.version;
  card.party_id = o.supplier_id;
  card.number = o.po_no;
  card.title = o.supplier_name;
  card.party = o.supplier_name;
  card.detail = fmt::format("{}{}", count_text(o.items, "item"), o.sent_at ? " · sent" : "");
  card.amount = o.est_total;
  card.amount_note = "est.";
  card.date = o.order_date;
  card.age_days = days_between(o.order_date, today);
  // A partly received order shows how many bills it has. Otherwise the chip tells whether the
  // order was sent.
  card.chip = partial ? count_text(o.bills, "bill") : o.sent_at ? "Waiting" : "Not sent";
  // Blue up to day 7 and amber from day 8. An order date that can't be parsed gives age 0 and so
  // stays blue.
  card.tone = card.age_days < kOrderFreshDays ? BoardTone::Blue : BoardTone::Amber;
  card.codes.push_back(o.po_no);
  return card;
}

// None for a paid bill received before the cut-off.
std::optional<BoardCard> bill_card(const PurchaseBoardRow& b, domain::Paise due,
                                   const domain::Date& today, const std::string& since) {
  BoardCard card;
  // The amount still owed decides the column, not a stored status. While something is owed the
  // card shows that remainder rather than the bill total, and the cut-off isn't applied.
  if (due > 0) {
    card.column = "received";
    card.amount = due;
    card.amount_note = "due";
    const std::string today_text = domain::format_date(today);
    // Dates written year first sort as text in calendar order. A bill due today is not yet
    // overdue, so the count in the chip starts at 1.
    if (!b.due_date.empty() && b.due_date < today_text) {
      card.chip = fmt::format("Overdue {}d", days_between(b.due_date, today));
      card.tone = BoardTone::Red;
    } else {
      card.chip = b.due_date.empty() ? "Due" : fmt::format("Due {}", format_day_month(b.due_date));
      card.tone = BoardTone::Blue;
    }
  } else {
    // A bill received exactly on the cut-off day stays. With today at 31 March the cut-off is 1
    // March, and a paid bill from that day is still shown.
    if (b.received_date < since) return std::nullopt;
    card.column = "paid";
    card.amount = b.total;
    card.amount_note = "bill";
    card.chip = "Paid";
    card.tone = BoardTone::Green;
  }
  card.key = "bill:" + b.id.text();
  card.kind = BoardCardKind::Bill;
  card.id = b.id;
  card.party_id = b.supplier_id;
  card.number = b.invoice_no;
  card.title = b.supplier_name;
  card.party = b.supplier_name;
  card.detail = fmt::format("{} · {}", b.grn_no, count_text(b.items, "item"));
  card.date = b.received_date;
  card.age_days = days_between(b.received_date, today);
  // Both numbers can be searched for, the supplier's invoice number and the one shown in the
  // detail text.
  card.codes = {b.invoice_no, b.grn_no};
  return card;
}

}  // namespace

storage::StorageResult<Board> build_purchase_board(storage::Db& db, const domain::Date& today) {
  const std::string today_text = domain::format_date(today);
  const auto cutoff = domain::civil_from_days(domain::days_from_civil(today) - kPaidBillDays);
  const std::string since = domain::format_date(cutoff.value_or(today));
  // Costs are always marked as shown on this board; no role is looked at here.
  Board board{today_text, {}, true};

  // Read in full and grouped afterwards, so a group's count and estimate cover all its lines and
  // not just the three it names.
  RV_ASSIGN(auto reorder, load_reorder_list(db, today_text, std::nullopt));
  for (const auto& group : group_reorder_lines(reorder)) board.cards.push_back(reorder_card(group, today_text));

  RV_ASSIGN(storage::PoPage orders,
            storage::query_purchase_orders(db, {.limit = kBoardOrders, .live_only = true}));
  for (const auto& order : orders.rows) board.cards.push_back(order_card(order, today));

  RV_ASSIGN(auto bills, load_purchase_board_rows(db, since));
  // Dues are worked out for a supplier as a whole and then looked up by bill, so ten bills from
  // one supplier need one allocation.
  std::map<std::string, SupplierDues> dues;  // worked out once per supplier
  for (const auto& bill : bills) {
    auto it = dues.find(bill.supplier_id.text());
    if (it == dues.end()) {
      RV_ASSIGN(SupplierDues d, allocate_supplier_dues(db, bill.supplier_id));
      it = dues.emplace(bill.supplier_id.text(), std::move(d)).first;
    }
    if (auto card = bill_card(bill, it->second.due_of(bill.id), today, since)) board.cards.push_back(std::move(*card));
  }
  return board;
}

AppResult<Board> purchase_board(AppState& app, const Actor&) {
  // Taken once, before the lock, so a wait for the lock doesn't change the board's date.
  const domain::Date today = domain::ist_date_from_ms(domain::now_ms());
  return read_locked(app, [&](storage::Db& db) { return build_purchase_board(db, today); });
}

}  // namespace rv::app
