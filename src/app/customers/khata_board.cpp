/*
 * Builds the follow-up board in two passes under a database lock held by the caller. The first
 * pass gathers a KhataBoardRow per chosen customer: the open promise, and the figures that one
 * walk over the ledger yields. The second turns each row into a card without touching the
 * database, so the lane rule can be followed from the row and the date alone. A single date,
 * passed all the way down, fixes the window start, the missed promises and the ages.
 */
#include "app/customers/khata_board.hpp"

#include <vector>

#include <fmt/format.h>

#include "app/base/locked_read.hpp"
#include "domain/try.hpp"
#include "storage/customers/khata_store.hpp"

namespace rv::app {
namespace {

constexpr std::int64_t kKhataWindowDays = 14;
constexpr std::int64_t kMaxCards = 900;

// The window includes its first day: with today at the 20th it starts on the 6th, and a payment
// dated the 6th still counts. If the day number cannot be turned back into a date, the window
// shrinks to today.
std::string window_start(const domain::Date& today) {
  auto start = domain::civil_from_days(domain::days_from_civil(today) - kKhataWindowDays);
  return domain::format_date(start.value_or(today));
}

// What one walk over a customer's ledger tells the card.
struct LedgerWalk {
  domain::Paise paid_lately = 0;
  std::optional<std::string> last_paid_on;
  std::optional<std::string> owing_since;
};

// Walks the ledger in the order it was written. The payments dated on or after `since` add up
// to what was paid lately; the date held as owing since is the row that last took the running
// balance from below one paisa to one paisa or more.
domain::DomainResult<LedgerWalk> walk_khata_ledger(std::vector<storage::KhataWalkRow> rows,
                                                   const std::string& since) {
  domain::Paise running = 0;
  LedgerWalk walk;
  for (storage::KhataWalkRow& row : rows) {
    if (row.payment) {
      if (row.entry_date >= since) {
        // Payments are stored as negative amounts, so the sign is turned to add up what was
        // received. Dates are compared as text, which relies on a form that sorts in date order.
        RV_ASSIGN(walk.paid_lately, domain::add_paise(walk.paid_lately, -row.amount));
      }
      // Keeps the latest date instead of the last row's, since rows come in the order written and
      // a payment may be entered with an earlier date.
      if (!walk.last_paid_on || row.entry_date > *walk.last_paid_on) walk.last_paid_on = row.entry_date;
    }
    RV_ASSIGN(running, domain::add_paise(running, row.amount));
    // For rows of 500, -500, 200 and 100 the balance runs 500, 0, 200, 300. The date is set by the
    // first row, cleared by the second, set again by the third and left alone by the fourth.
    if (running < 1) {
      walk.owing_since.reset();
    } else if (!walk.owing_since) {
      // Moving the date out is fine only because this is its last use; the payment checks above
      // need it first.
      walk.owing_since = std::move(row.entry_date);
    }
  }
  return walk;
}

}  // namespace

BoardCard make_khata_card(const KhataBoardRow& row, const domain::Date& today) {
  const storage::Customer& c = row.customer;
  const std::string today_text = domain::format_date(today);
  BoardCard card;
  card.key = fmt::format("cust:{}", c.id.text());
  card.kind = BoardCardKind::Customer;
  card.id = c.id;
  card.version = c.version;
  card.party_id = c.id;
  card.number = c.phone;
  card.title = c.name;
  card.party = c.name;
  // A customer with nothing due would show 0 or less, so the card shows the recent payments
  // instead.
  card.amount = c.balance > 0 ? c.balance : row.paid_lately;
  card.amount_note = c.balance > 0 ? "due" : "collected";
  if (!c.phone.empty()) card.codes.push_back(c.phone);

  // Tested first, so a promise still open does not keep a cleared customer in the promised lane.
  if (c.balance <= 0) {
    card.column = "collected";
    card.chip = "Cleared";
    card.tone = BoardTone::Green;
  } else if (row.promise) {
    card.column = "promised";
    // Strictly before today: a promise for today still reads "By".
    const bool missed = row.promise->promised_on < today_text;
    card.chip =
        fmt::format("{} {}", missed ? "Missed" : "By", format_day_month(row.promise->promised_on));
    card.tone = missed ? BoardTone::Red : BoardTone::Blue;
  } else if (c.last_reminded_at && (!c.last_bill_at || *c.last_reminded_at > *c.last_bill_at)) {
    // Reached with a reminder and either no bill at all or an older one. A bill with the same time
    // as the reminder leaves the customer due.
    card.column = "reminded";
    card.chip = fmt::format(
        "Reminded {}",
        format_day_month(domain::format_date(domain::ist_date_from_ms(*c.last_reminded_at))));
    card.tone = BoardTone::Amber;
  } else if (c.credit_limit > 0 && c.balance > c.credit_limit) {
    // A limit of 0 means no limit, and owing exactly the limit is not over it.
    card.column = "due";
    card.chip = "Over limit";
    card.tone = BoardTone::Red;
  } else {
    card.column = "due";
    card.chip = "Due";
    card.tone = BoardTone::Gray;
  }

  if (card.column == "promised") {
    card.detail = row.promise->amount >= 1
                      ? fmt::format("₹{} promised", domain::format_money(row.promise->amount))
                      : std::string("Promised");
    if (!row.promise->note.empty())
      card.detail = fmt::format("{} · {}", card.detail, row.promise->note);
  } else {
    card.detail = row.paid_lately >= 1
                      ? fmt::format("Paid ₹{} lately", domain::format_money(row.paid_lately))
                      : c.phone;
  }

  // Both choices are members of row, so this refers to one of them without a copy and stays valid
  // as long as row does.
  const std::optional<std::string>& date =
      card.column == "collected" ? row.last_paid_on : row.owing_since;
  // With no such date in the ledger the card is dated today.
  card.date = date.value_or(today_text);
  card.age_days = days_between(card.date, today);
  return card;
}

storage::StorageResult<Board> build_khata_board(storage::Db& db, const domain::Date& today) {
  const std::string since = window_start(today);
  RV_ASSIGN(std::vector<storage::Customer> customers, storage::choose_khata_board_customers(db, since, kMaxCards));
  RV_ASSIGN(auto promise_stmt, storage::prepare_open_promise(db));
  RV_ASSIGN(auto ledger_stmt, storage::prepare_khata_walk(db));

  std::vector<KhataBoardRow> rows;
  rows.reserve(customers.size());
  for (storage::Customer& customer : customers) {
    const std::string id = customer.id.text();
    KhataBoardRow row;
    RV_ASSIGN(row.promise, storage::find_open_promise(promise_stmt, id));
    RV_ASSIGN(std::vector<storage::KhataWalkRow> ledger, storage::read_khata_walk(ledger_stmt, id));
    RV_ASSIGN(LedgerWalk walk, walk_khata_ledger(std::move(ledger), since));
    row.paid_lately = walk.paid_lately;
    row.last_paid_on = std::move(walk.last_paid_on);
    row.owing_since = std::move(walk.owing_since);
    // The customer is moved only after the lookups, which use the id text copied out above.
    row.customer = std::move(customer);
    rows.push_back(std::move(row));
  }

  Board board{domain::format_date(today), {}, false};
  board.cards.reserve(rows.size());
  for (const KhataBoardRow& row : rows) board.cards.push_back(make_khata_card(row, today));
  return board;
}

AppResult<Board> khata_board(AppState& app, const Actor&) {
  // The date is taken before waiting for the lock, so a build that runs past midnight still uses
  // one day throughout.
  const domain::Date today = domain::ist_date_from_ms(domain::now_ms());
  return read_locked(app, [&](storage::Db& db) { return build_khata_board(db, today); });
}

}  // namespace rv::app
