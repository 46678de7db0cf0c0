/*
 * Checks the purchase board against rows put straight into a test database. The helpers create
 * low-stock medicines, bills, bill lines and orders, and cards() builds the board and indexes it
 * by card key. Dates are set as offsets from the fixture's today, so the age limits hold on
 * whatever day that is. The three tests follow the three kinds of card: reorder groups, orders and
 * bills.
 */
#include "app/boards/purchase_board.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/purchases/purchase_test_fixture.hpp"

namespace rv::app {
namespace {

using testing::PurchaseTest;

class PurchaseBoardTest : public PurchaseTest {
 protected:
  // The reorder level is set and no batch is added here, which leaves the medicine low on stock.
  storage::RowId low(std::string name) {
    auto f = fields(std::move(name), "", 10);
    f.reorder_units = 10;
    return medicine(f);
  }
  // Stores a posted bill without a due date and without a ledger entry. A test that needs money
  // owed must add the ledger row itself; the other bills here have a total of 0.
  storage::RowId bill_of(const storage::Supplier& s, std::string received, domain::Paise total,
                         std::string invoice_no = "INV", const std::optional<storage::RowId>& po = std::nullopt) {
    std::map<std::string, storage::SqlValue> v{{"supplier_id", s.id},     {"supplier_name", s.name},
                                               {"received_date", received}, {"invoice_date", received},
                                               {"invoice_no", invoice_no},  {"grn_no", "GRN-" + invoice_no},
                                               {"status", "posted"},        {"supply", "intra"},
                                               {"total", total}};
    if (po) v["po_id"] = *po;
    return put("purchases", v);
  }
  void line(const storage::RowId& bill, const storage::RowId& medicine_id, domain::Paise rate) {
    bill_line_row(bill, medicine_id, 1, rate);
  }
  // Order number and medicine name are formed from days_back, so each order in a test should use a
  // different value to stay distinct.
  storage::RowId order(const storage::Supplier& s, std::string status, std::int64_t days_back, bool sent = false) {
    std::map<std::string, storage::SqlValue> v{{"supplier_id", s.id},
                                               {"supplier_name", s.name},
                                               {"status", status},
                                               {"po_no", "PO-" + std::to_string(days_back)},
                                               {"order_date", date_in_days(-days_back)},
                                               {"est_total", 4500}};
    if (sent) v["sent_at"] = std::int64_t{1};
    const auto po = put("purchase_orders", v);
    put("purchase_order_lines", {{"po_id", po}, {"medicine_id", low("Ordered " + std::to_string(days_back))}, {"qty", 1}});
    return po;
  }
  std::map<std::string, BoardCard> cards() {
    // The builder expects its caller to hold the database lock, so it is taken here and kept until
    // the cards are copied.
    auto db = lock_db(app());
    auto board = build_purchase_board(**db, today_);
    EXPECT_TRUE(board) << (board ? "" : storage::describe_storage_error(board.error()));
    EXPECT_TRUE(board && board->costs);
    std::map<std::string, BoardCard> by_key;
    // Keys are unique within a board, so no card is lost in the map. After a failed build the map
    // is empty.
    for (auto& c : board.value_or(Board{}).cards) by_key[c.key] = c;
    return by_key;
  }
};

TEST_F(PurchaseBoardTest, LowStockGroupedByLastSupplier) {
  const storage::Supplier medplus = supplier("Medplus");
  // Each medicine gets its own bill from the same supplier, which makes that supplier the last one
  // for all five. Five rows are enough to pass the limit of three names.
  for (const char* name : {"A1", "A2", "A3", "A4", "A5"}) line(bill_of(medplus, date_in_days(-60), 0, name), low(name), 1000);
  // Without a bill line there is neither a last supplier nor a last rate, which is the case behind
  // the "No supplier yet" card and its absent amount.
  low("Never bought");

  auto board = cards();
  // Reading a missing key this way adds a blank card, so a card that is absent shows up as failed
  // checks and not as a crash.
  const BoardCard& grouped = board["reorder:" + medplus.id.text()];
  EXPECT_EQ(grouped.column, "to_order");
  EXPECT_EQ(grouped.number, "5 items");
  EXPECT_EQ(grouped.title, "Medplus");
  EXPECT_EQ(grouped.detail, "A1, A2, A3 …");
  EXPECT_EQ(grouped.amount, 5 * 2 * 1000);  // two packs each at the last rate
  EXPECT_EQ(grouped.chip, "Low stock");
  EXPECT_EQ(grouped.tone, BoardTone::Amber);

  const BoardCard& orphan = board["reorder:"];
  EXPECT_EQ(orphan.number, "1 item");
  EXPECT_EQ(orphan.title, "No supplier yet");
  EXPECT_EQ(orphan.party_id, std::nullopt);
  EXPECT_EQ(orphan.amount, std::nullopt);
}

TEST_F(PurchaseBoardTest, OpenOrdersByStateAndAge) {
  const storage::Supplier apollo = supplier("Apollo");
  // Seven and eight days lie on either side of the change from blue to amber. The older order is
  // also marked sent, so the two chips differ.
  const auto fresh = order(apollo, "open", 7);
  const auto old = order(apollo, "open", 8, true);
  const auto partial = order(apollo, "partial", 2);
  // Links one bill to the partly received order, which gives the "1 bill" chip.
  bill_of(apollo, date_in_days(-1), 0, "P1", partial);
  // This order and the cancelled one must not appear, which the count of three at the end
  // confirms.
  order(apollo, "received", 3);
  order(apollo, "cancelled", 4);

  auto board = cards();
  const BoardCard& a = board["po:" + fresh.text()];
  EXPECT_EQ(a.column, "ordered");
  EXPECT_EQ(a.chip, "Not sent");
  EXPECT_EQ(a.detail, "1 item");
  EXPECT_EQ(a.age_days, 7);
  EXPECT_EQ(a.tone, BoardTone::Blue);
  EXPECT_EQ(a.amount, 4500);
  const BoardCard& b = board["po:" + old.text()];
  EXPECT_EQ(b.chip, "Waiting");
  EXPECT_EQ(b.detail, "1 item · sent");
  EXPECT_EQ(b.tone, BoardTone::Amber);
  const BoardCard& c = board["po:" + partial.text()];
  EXPECT_EQ(c.column, "partial");
  EXPECT_EQ(c.chip, "1 bill");
  EXPECT_EQ(board.count("po:" + order(apollo, "closed", 5).text()), 0U);
  std::size_t orders = 0;
  // Counts just the order cards, because the board may also hold cards for bills and low stock.
  for (const auto& [key, card] : board) orders += card.kind == BoardCardKind::Order;
  EXPECT_EQ(orders, 3U);
}

TEST_F(PurchaseBoardTest, BillsOwedOrPaidInTheLastThirtyDays) {
  const storage::Supplier owed = supplier("Owed");
  // A bill 40 days old lies past the 30-day cut-off, so its card shows that the cut-off doesn't
  // apply while money is owed.
  const auto ancient = bill_of(owed, date_in_days(-40), 5000, "OLD");
  const auto yesterday = bill_of(owed, date_in_days(-1), 3000, "Y1");
  const auto today = bill_of(owed, today_text(), 2000, "T1");
  // The charge equals the three bills together, 5,000 + 3,000 + 2,000, and nothing has been paid,
  // so each bill is due in full.
  ledger(owed.id, SupplierLedgerKind::Purchase, 10000);

  const storage::Supplier paid = supplier("Paid");
  // One day outside the paid window, while the next bill falls on its last day.
  const auto gone = bill_of(paid, date_in_days(-31), 1000, "P31");
  const auto kept = bill_of(paid, date_in_days(-30), 2000, "P30");
  ledger(paid.id, SupplierLedgerKind::Purchase, 3000);
  // The payment cancels the charge of 3,000, so nothing is due on either bill and only the date
  // decides which one stays.
  ledger(paid.id, SupplierLedgerKind::Payment, -3000);

  auto board = cards();
  const BoardCard& a = board["bill:" + ancient.text()];
  EXPECT_EQ(a.column, "received");
  // The bill was stored without a due date, and the expected count runs from its own date, 40 days
  // back.
  EXPECT_EQ(a.chip, "Overdue 40d");
  EXPECT_EQ(a.tone, BoardTone::Red);
  EXPECT_EQ(a.amount, 5000);
  EXPECT_EQ(a.amount_note, "due");
  EXPECT_EQ(a.detail, "GRN-OLD · 0 items");
  EXPECT_EQ(a.codes, (std::vector<std::string>{"OLD", "GRN-OLD"}));
  EXPECT_EQ(board["bill:" + yesterday.text()].chip, "Overdue 1d");
  const BoardCard& t = board["bill:" + today.text()];
  // A bill dated today falls due today and isn't overdue yet, so it keeps the blue tone.
  EXPECT_EQ(t.chip, "Due " + format_day_month(today_text()));
  EXPECT_EQ(t.tone, BoardTone::Blue);

  // Uses count because the index operator would insert the very key whose absence is being
  // checked.
  EXPECT_EQ(board.count("bill:" + gone.text()), 0U);
  const BoardCard& p = board["bill:" + kept.text()];
  EXPECT_EQ(p.column, "paid");
  EXPECT_EQ(p.chip, "Paid");
  EXPECT_EQ(p.tone, BoardTone::Green);
  // A paid bill shows its full total, where an owed one shows what remains.
  EXPECT_EQ(p.amount, 2000);
  EXPECT_EQ(p.amount_note, "bill");
}

}  // namespace
}  // namespace rv::app
