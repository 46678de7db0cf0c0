/*
 * Tests the board against a real database by writing ledger, promise, reminder and bill rows and
 * then comparing the finished cards. Helpers in the fixture write the rows, and board() builds
 * under the lock and returns the cards by title. Dates are given relative to today, so the 14-day
 * window is exercised whatever day the tests run. The last test also goes through khata_board and
 * the wire form.
 */
#include "app/customers/khata_board.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/customers/customer_test_fixture.hpp"

namespace rv::app {
namespace {

// Renders the board through the wire layer, so a test can compare key names and key order as well
// as values.
std::string board_text(const Board& board) {
  std::string out;
  wire::write_result(out, board);
  return out;
}

using storage::Customer;
using testing::CustomerTest;

class KhataBoardTest : public CustomerTest {
 protected:
  // Takes the sum as a positive number and stores it negated, as write_khata_collection does. The
  // row is written straight to the table, so none of the checks on a collection apply.
  void payment(const storage::RowId& id, domain::Paise amount, std::string date) {
    put("khata", {{"customer_id", id},
                  {"entry_date", date},
                  {"kind", "payment"},
                  {"amount", -amount},
                  {"mode", "cash"},
                  {"created_at", domain::now_ms()}});
  }
  // The promise is dated 10 ms back so that a payment written straight afterwards has a later
  // created_at, even if both happen within the same millisecond.
  void promise_on(const storage::RowId& id, std::string on, domain::Paise amount,
                  std::string note) {
    put("khata_promises", {{"customer_id", id},
                           {"promised_on", on},
                           {"amount", amount},
                           {"note", note},
                           {"created_at", domain::now_ms() - 10}});
  }
  // The map sorts by title and would hide the board's own order, so the titles are also appended
  // to order_ as they come. A failed build is reported and gives an empty map. Calling this twice
  // in one test would append the titles twice.
  std::map<std::string, BoardCard> board() {
    auto db = lock_db(app());
    auto built = build_khata_board(**db, today_);
    EXPECT_TRUE(built.has_value()) << (built ? "" : storage::describe_storage_error(built.error()));
    std::map<std::string, BoardCard> by_title;
    if (!built) return by_title;
    EXPECT_EQ(built->today, today_text());
    EXPECT_FALSE(built->costs);
    for (const auto& card : built->cards) {
      order_.push_back(card.title);
      by_title[card.title] = card;
    }
    return by_title;
  }
  std::vector<std::string> order_;
};

TEST_F(KhataBoardTest, ChoosesCustomersByDuesAndRecentPayments) {
  Customer paid = customer("paid off", "9876543210");
  khata(paid.id, KhataKind::Opening, 1000, days_from_today(-20));
  payment(paid.id, 1000, days_from_today(-10));
  Customer edge = customer("Edge of window");
  khata(edge.id, KhataKind::Opening, 300, days_from_today(-20));
  // The balance ends at 300 - 400 = -100. The card must show the 400 received, not the negative
  // balance, and day -14 is the first day inside the window.
  payment(edge.id, 400, days_from_today(-14));  // paid more than owed
  Customer old = customer("Old payer");
  khata(old.id, KhataKind::Opening, 300, days_from_today(-20));
  // One day outside the window and with nothing owed, so neither reason for a card holds.
  payment(old.id, 300, days_from_today(-15));
  customer("Never owed");
  Customer gone = customer("Deleted owing", "", 500);
  // Still owes 500, but deleted customers must stay off the board.
  sql("UPDATE customers SET deleted_at = 1 WHERE id = ?1", gone.id.text());

  auto cards = board();
  // The order is by name, not by creation: "paid off" was created first and comes second.
  EXPECT_EQ(order_, (std::vector<std::string>{"Edge of window", "paid off"}));
  const BoardCard& c = cards["paid off"];
  EXPECT_EQ(c.key, "cust:" + paid.id.text());
  EXPECT_EQ(c.column, "collected");
  EXPECT_EQ(c.kind, BoardCardKind::Customer);
  EXPECT_EQ(c.id, paid.id);
  EXPECT_EQ(c.party_id, paid.id);
  EXPECT_EQ(c.version, 1);
  EXPECT_EQ(c.medicine_id, std::nullopt);
  EXPECT_EQ(c.number, "9876543210");
  EXPECT_EQ(c.party, "paid off");
  EXPECT_EQ(c.chip, "Cleared");
  EXPECT_EQ(c.tone, BoardTone::Green);
  EXPECT_EQ(c.amount, 1000);
  EXPECT_EQ(c.amount_note, "collected");
  EXPECT_EQ(c.date, days_from_today(-10));
  EXPECT_EQ(c.age_days, 10);
  EXPECT_EQ(c.detail, "Paid ₹10.00 lately");
  EXPECT_EQ(c.codes, (std::vector<std::string>{"9876543210"}));
  EXPECT_EQ(cards["Edge of window"].column, "collected");
  EXPECT_EQ(cards["Edge of window"].amount, 400);
  EXPECT_EQ(cards["Edge of window"].detail, "Paid ₹4.00 lately");
  EXPECT_TRUE(cards["Edge of window"].codes.empty());
}

TEST_F(KhataBoardTest, LanesFollowPromisesRemindersBillsAndLimits) {
  const std::int64_t now = domain::now_ms();
  Customer missed = customer("Missed", "9000000001", 500);
  promise_on(missed.id, days_from_today(-1), 300, "salary day");
  Customer by = customer("By today", "9000000002", 500);
  // An amount of 0 must give the plain "Promised", and a date of today must not count as missed.
  promise_on(by.id, today_text(), 0, "");
  Customer reminded = customer("Reminded", "9000000003", 500);
  // The bill is 5 seconds older than the reminder; "Billed again" below has the two times swapped
  // and must fall back to due.
  bill(reminded.id, "posted", now - 5000);
  put("khata_reminders", {{"customer_id", reminded.id}, {"balance", 500}, {"created_at", now}});
  Customer billed = customer("Billed again", "9000000004", 500);
  put("khata_reminders",
      {{"customer_id", billed.id}, {"balance", 500}, {"created_at", now - 5000}});
  bill(billed.id, "posted", now);
  // Both owe 500. A limit of 100 is exceeded, while a limit of 500 is only reached, which
  // separates the two chips.
  Customer over = customer("Over", "9000000005", 500, 100);
  Customer at = customer("At limit", "9000000006", 500, 500);
  Customer closed = customer("Closed promise", "9000000007", 900);
  promise_on(closed.id, today_text(), 900, "");
  payment(closed.id, 200, today_text());  // written after the promise: it is closed

  auto cards = board();
  struct Want {
    const char* title;
    const char* column;
    std::string chip;
    BoardTone tone;
    std::string detail;
  };
  const std::vector<Want> want = {
      {"Missed", "promised", "Missed " + format_day_month(days_from_today(-1)), BoardTone::Red,
       "₹3.00 promised · salary day"},
      {"By today", "promised", "By " + format_day_month(today_text()), BoardTone::Blue, "Promised"},
      {"Reminded", "reminded", "Reminded " + format_day_month(today_text()), BoardTone::Amber,
       "9000000003"},
      {"Billed again", "due", "Due", BoardTone::Gray, "9000000004"},
      {"Over", "due", "Over limit", BoardTone::Red, "9000000005"},
      {"At limit", "due", "Due", BoardTone::Gray, "9000000006"},
      {"Closed promise", "due", "Due", BoardTone::Gray, "Paid ₹2.00 lately"},
  };
  for (const auto& w : want) {
    // Indexing a map creates an empty card for a missing title, so an absent customer shows up as
    // failed comparisons, not as a crash.
    const BoardCard& c = cards[w.title];
    EXPECT_EQ(c.column, w.column) << w.title;
    EXPECT_EQ(c.chip, w.chip) << w.title;
    EXPECT_EQ(c.tone, w.tone) << w.title;
    EXPECT_EQ(c.detail, w.detail) << w.title;
    EXPECT_EQ(c.amount_note, "due") << w.title;
    EXPECT_EQ(c.date, today_text()) << w.title;  // the opening row of today
  }
  // 900 owed less the 200 paid.
  EXPECT_EQ(cards["Closed promise"].amount, 700);
}

// Covers a debt that was settled and came back. The age must start at the row of day -25 that
// reopened it, neither at the first debt nor at the later 100 added on top.
TEST_F(KhataBoardTest, DatesACardFromTheRowThatLastTookTheBalanceAboveZero) {
  Customer c = customer("Ravi");
  khata(c.id, KhataKind::Opening, 500, days_from_today(-40));
  khata(c.id, KhataKind::Adjust, -500, days_from_today(-30));
  khata(c.id, KhataKind::Adjust, 200, days_from_today(-25));
  khata(c.id, KhataKind::Adjust, 100, days_from_today(-5));
  auto cards = board();
  EXPECT_EQ(cards["Ravi"].date, days_from_today(-25));
  EXPECT_EQ(cards["Ravi"].age_days, 25);
  EXPECT_EQ(cards["Ravi"].amount, 300);
  EXPECT_EQ(cards["Ravi"].detail, "");  // no phone and nothing paid lately
  EXPECT_EQ(cards["Ravi"].number, "");
}

TEST_F(KhataBoardTest, AShopWithoutKhataHasAnEmptyBoard) {
  customer("Nobody owes");
  EXPECT_TRUE(board().empty());
  const auto built = khata_board(app(), actor_);
  ASSERT_TRUE(built.has_value());
  // The text is compared in full, so a renamed, added or reordered key fails here. An empty board
  // must still carry an empty cards list.
  EXPECT_EQ(board_text(*built), R"({"today":")" + today_text() + R"(","cards":[],"costs":false})");
}

}  // namespace
}  // namespace rv::app
