/*
 * Exercises posting, cancelling and listing of bills against a real database, checking the rows
 * left behind as well as the answers. Each test starts from one supplier and one medicine, posts
 * bills through the fixture's helpers and then reads batches, ledger, order and audit rows
 * directly. Where a situation needs records from another feature, such as an order or a debit
 * note, the test puts the rows in itself. Amounts are in paise, and a default bill line is 10
 * packs at 10000, so 100000 a line.
 */
#include "app/purchases/purchase_posting.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "app/purchases/purchase_cancel.hpp"
#include "app/purchases/purchase_test_fixture.hpp"

namespace rv::app {
namespace {

using testing::PurchaseTest;
// Adds to the shared fixture a supplier with 30 days to pay and a medicine in packs of 10, plus
// short ways to post and cancel. Tests of refusals use post and cancel, which hand back the raw
// result; tests that need a saved bill use posted.
class PurchasePostingTest : public PurchaseTest {
 protected:
  void SetUp() override {
    // Has to come first: supplier and medicine below store their rows in what the base fixture
    // sets up.
    PurchaseTest::SetUp();
    seller = supplier("Medplus", std::nullopt, "", 30);
    dolo = medicine("Dolo 650", 10);
  }
  AppResult<PurchaseDetail> post(const PurchaseInput& in) {
    return post_purchase(app(), actor_, PurchaseArgs{in});
  }
  PurchaseDetail posted(const PurchaseInput& in) {
    auto d = post(in);
    // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that returns a
    // value. A refused bill is reported here and the test goes on with an empty detail.
    EXPECT_TRUE(d.has_value()) << refusal(d);
    return d ? *d : PurchaseDetail{};
  }
  AppResult<PurchaseDetail> cancel(const PurchaseDetail& d, std::string reason = "wrong bill") {
    // Sends the version held in the given detail, so a detail read before some later change to the
    // bill is answered with a Conflict.
    return cancel_purchase_checked(
        app(), actor_, CancelPurchaseArgs{d.purchase.id, d.purchase.version, std::move(reason)});
  }
  // The number a document should get: prefix PH, the kind, the financial year of the test's day
  // and a six-digit sequence, so the first bill ends in 000001.
  std::string doc_no(std::string_view kind, std::uint32_t n) const {
    return fmt::format("PH{}/{}/{:06}", kind, domain::financial_year_label(today_), n);
  }
  std::int64_t stock(const storage::RowId& batch_id) { return read_batch(batch_id).qty_units; }

  storage::Supplier seller;
  storage::RowId dolo;
};

TEST_F(PurchasePostingTest, APostedBillBringsStockAndOwesTheSupplier) {
  PurchaseInput in = bill_input(seller.id, {bill_line(dolo, "ab-1"), bill_line(dolo, "ab-2", 0)});
  // The second line buys 0 packs and gets 2 free, so it brings 20 units at cost 0 and adds nothing
  // to the total.
  in.lines[1].free = 2;
  // The blanks around the reference are there to show that it is stored trimmed, as 'utr 9'.
  in.paid = PaidNow{40000, domain::SupplierPayMode::Upi, " utr 9 "};
  PurchaseDetail d = posted(in);
  EXPECT_EQ(d.purchase.grn_no, doc_no("GRN", 1));
  EXPECT_EQ(d.purchase.invoice_no, "INV-1");
  EXPECT_EQ(d.purchase.received_date, today_text());
  EXPECT_EQ(d.purchase.totals.grand_total, 100000);
  ASSERT_EQ(d.lines.size(), 2U);
  EXPECT_EQ(d.lines[1].position, 2);
  EXPECT_EQ(d.lines[1].units, 20);
  EXPECT_EQ(d.lines[1].cost, 0);
  EXPECT_EQ(stock(d.lines[0].batch_id), 100);
  EXPECT_EQ(read_batch(d.lines[0].batch_id).cost, 10000);
  // 100000 for the bill less the 40000 handed over. The supplier has no other entries, so the
  // bill's due is the same sum.
  EXPECT_EQ(d.supplier.balance, 60000);
  EXPECT_EQ(d.due, 60000);
  EXPECT_EQ(d.due_date, date_in_days(30));
  EXPECT_FALSE(d.overdue);
  EXPECT_EQ(d.cancel_blocked, std::nullopt);
  EXPECT_EQ(count(fmt::format("SELECT count(*) FROM supplier_ledger WHERE kind = 'payment' AND "
                              "amount = -40000 AND mode = 'upi' AND pay_ref = 'utr 9' AND "
                              "note = 'On delivery, {}' AND voucher_no = '{}'",
                              doc_no("GRN", 1), doc_no("PV", 1))),
            1);
  EXPECT_EQ(last_audit("purchases.post"),
            fmt::format(R"({{"grn_no":"{}","invoice_no":"INV-1","lines":2,"paid":40000,"total":100000}})",
                        doc_no("GRN", 1)));

  // The same request answers the same bill, whatever it now says.
  in.lines.clear();
  // With its lines gone the input differs from what was posted, yet it still carries the request
  // id, which is looked up before pricing.
  auto again = post(in);
  ASSERT_TRUE(again.has_value()) << refusal(again);
  EXPECT_EQ(again->purchase.id, d.purchase.id);
  EXPECT_EQ(count("SELECT count(*) FROM purchases"), 1);

  // The supplier's invoice number can't be posted twice, in any case.
  PurchaseInput twice = bill_input(seller.id, {bill_line(dolo, "ab-3")});
  // Differs from the stored INV-1 only in letter case.
  twice.invoice_no = "Inv-1";
  EXPECT_EQ(refusal(post(twice)),
            fmt::format("Invoice INV-1 from this supplier is already entered as {}", doc_no("GRN", 1)));
  // A quote stores nothing, so the duplicate is only a warning there, in the same words the
  // posting refuses with.
  auto quoted = quote_purchase(app(), actor_, PurchaseArgs{twice});
  ASSERT_TRUE(quoted.has_value());
  EXPECT_EQ(quoted->warnings.at(0),
            fmt::format("Invoice INV-1 from this supplier is already entered as {}", doc_no("GRN", 1)));
}

TEST_F(PurchasePostingTest, ToppingUpABatchSetsItsCostOnlyWhenItChanges) {
  const storage::RowId opening = batch(dolo, "B-1", "2030-12-31", 5, 15000);
  // Written in lower case on purpose: it has to find the batch B-1 and not open a second one.
  PurchaseInput first = bill_input(seller.id, {bill_line(dolo, "b-1")});
  // A sale price unlike the batch's 15000, to show that it does not reach a batch already in
  // stock.
  first.lines[0].sale = 12000;
  posted(first);
  storage::Batch b = read_batch(opening);
  EXPECT_EQ(b.cost, 10000);
  EXPECT_EQ(b.sale, 15000);  // a purchase never reprices stock on the shelf
  // The 5 units there before plus 10 packs of 10.
  EXPECT_EQ(b.qty_units, 105);

  PurchaseInput same = bill_input(seller.id, {bill_line(dolo, "B-1")});
  same.invoice_no = "inv-2";
  posted(same);
  EXPECT_EQ(read_batch(opening).version, b.version + 1);  // the stock move only

  // The same 10 packs at 11000 instead of 10000, so this time the cost does change.
  PurchaseInput dearer = bill_input(seller.id, {bill_line(dolo, "B-1", 10, 11000)});
  dearer.invoice_no = "inv-3";
  posted(dearer);
  EXPECT_EQ(read_batch(opening).cost, 11000);
}

TEST_F(PurchasePostingTest, RefusesPaymentsThatDoNotFitAndLeavesNothing) {
  struct Case {
    PaidNow paid;
    std::string message;
  };
  // Each case breaks one rule on a bill of 100000: an amount below 0, one paisa over the total, a
  // reference one character over 60, and a cheque whose number is only blanks.
  const Case cases[] = {
      {{-1, domain::SupplierPayMode::Cash, ""}, "Paid amount can't be negative"},
      {{100001, domain::SupplierPayMode::Cash, ""},
       "Paid now can't be more than the bill — record an advance from the supplier's page"},
      {{100, domain::SupplierPayMode::Bank, std::string(61, 'r')}, "Reference is too long (max 60)"},
      {{100, domain::SupplierPayMode::Cheque, "  "}, "Enter the cheque number"},
  };
  for (const Case& c : cases) {
    PurchaseInput in = bill_input(seller.id, {bill_line(dolo, "P")});
    in.paid = c.paid;
    EXPECT_EQ(refusal(post(in)), c.message);
  }
  EXPECT_EQ(count("SELECT count(*) FROM purchases"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM batches"), 0);
  // No GRN or voucher number was used up: the payment is checked before write_purchase opens its
  // transaction.
  EXPECT_EQ(count("SELECT count(*) FROM counters"), 0);

  PurchaseInput exact = bill_input(seller.id, {bill_line(dolo, "P")});
  // Exactly the total, the largest amount that is accepted.
  exact.paid = PaidNow{100000, domain::SupplierPayMode::Cash, ""};
  EXPECT_EQ(posted(exact).supplier.balance, 0);
  PurchaseInput free_only = bill_input(seller.id, {bill_line(dolo, "Q", 0)});
  free_only.lines[0].free = 2;
  free_only.invoice_no = "inv-free";
  // Cheque without a number would be refused for a real payment; with amount 0 the mode and
  // reference are not looked at.
  free_only.paid = PaidNow{0, domain::SupplierPayMode::Cheque, ""};  // nothing paid
  PurchaseDetail gift = posted(free_only);
  EXPECT_EQ(gift.purchase.totals.grand_total, 0);
  // Both rows, the debt and its payment, belong to the bill paid in full; the free one added none.
  EXPECT_EQ(count("SELECT count(*) FROM supplier_ledger"), 2);
}

TEST_F(PurchasePostingTest, AnOrderIsFilledByItsBillsAndEmptiedByTheirCancellation) {
  // The order is put in directly, with two lines for the same medicine, to see how one delivery is
  // spread over them.
  const storage::RowId order = put("purchase_orders", {{"supplier_id", seller.id},
                                                       {"supplier_name", "Medplus"},
                                                       {"po_no", "PHPO/2526/000001"},
                                                       {"status", "open"}});
  const storage::RowId first = put("purchase_order_lines", {{"po_id", order}, {"medicine_id", dolo},
                                                             {"line_position", 1}, {"qty", 6}});
  const storage::RowId second = put("purchase_order_lines", {{"po_id", order}, {"medicine_id", dolo},
                                                              {"line_position", 2}, {"qty", 10}});
  auto received = [&](const storage::RowId& line) {
    return count(fmt::format("SELECT received FROM purchase_order_lines WHERE id = '{}'", line.text()));
  };
  // The lock is held only inside the lambda, so post and cancel can take it again afterwards.
  auto status = [&] {
    auto db = lock_db(app());
    return (*db)->query_row("SELECT status FROM purchase_orders WHERE id = ?1", order.text())
        .value()->text(0);
  };
  PurchaseInput in = bill_input(seller.id, {bill_line(dolo, "O-1", 8)});
  // 8 bought and 2 free make 10 packs: 6 fill the first line and the other 4 go to the second,
  // which asked for 10, so the order stays partial.
  in.lines[0].free = 2;
  in.po_id = order;
  PurchaseDetail d = posted(in);
  EXPECT_EQ(d.purchase.po_no, "PHPO/2526/000001");
  EXPECT_EQ(received(first), 6);
  EXPECT_EQ(received(second), 4);
  EXPECT_EQ(status(), "partial");

  storage::Supplier other = supplier("Other");
  PurchaseInput wrong = bill_input(other.id, {bill_line(dolo, "O-2")});
  wrong.po_id = order;
  EXPECT_EQ(refusal(post(wrong)), "Order PHPO/2526/000001 is to Medplus, not this supplier");

  // All 10 packs come off again, 4 from the second line and 6 from the first, which leaves nothing
  // received and the order open.
  auto cancelled = cancel(d);
  ASSERT_TRUE(cancelled.has_value()) << refusal(cancelled);
  EXPECT_EQ(received(second), 0);  // taken back from the last line first
  EXPECT_EQ(received(first), 0);
  EXPECT_EQ(status(), "open");
  {
    auto db = lock_db(app());
    // Closed by hand, since the test needs only the status. The block around it gives the lock
    // back before the next post asks for it.
    ASSERT_TRUE((*db)->execute("UPDATE purchase_orders SET status = 'closed' WHERE id = ?1", order.text()));
  }
  PurchaseInput late = bill_input(seller.id, {bill_line(dolo, "O-3")});
  late.po_id = order;
  EXPECT_EQ(refusal(post(late)), "Order PHPO/2526/000001 is no longer open");
}

TEST_F(PurchasePostingTest, CancellingReversesStockAndDebtOnlyWhileTheStockIsThere) {
  PurchaseDetail d = posted(bill_input(seller.id, {bill_line(dolo, "C-1"), bill_line(dolo, "C-2")}));
  {
    auto db = lock_db(app());
    // Takes one unit out of C-2, leaving 99 of the 100 the bill brought, which is enough to block
    // the cancellation of the whole bill.
    ASSERT_TRUE(storage::apply_stock_move(**db, app().identity, d.lines[1].batch_id,
                                          {"", -1, std::nullopt, storage::StockMoveKind::Sale}));
  }
  // The reason is checked before the stock, so this message wins although C-2 is short as well.
  EXPECT_EQ(refusal(cancel(d, "   ")), "Give a reason for cancelling");
  EXPECT_EQ(refusal(cancel(d)),
            "Some of Dolo 650 batch C-2 is already sold or moved — make a purchase return instead");
  // The bill's detail gives the same sentence in advance, without a cancellation being tried.
  auto detail = purchase_detail(app(), actor_, PurchaseIdArgs{d.purchase.id});
  ASSERT_TRUE(detail.has_value());
  EXPECT_EQ(detail->cancel_blocked,
            "Some of Dolo 650 batch C-2 is already sold or moved — make a purchase return instead");
  {
    auto db = lock_db(app());
    // Puts the unit back. The earlier sale move stays in the history, but with the balance at 100
    // again the bill can be cancelled.
    ASSERT_TRUE(storage::apply_stock_move(**db, app().identity, d.lines[1].batch_id,
                                          {"", 1, std::nullopt, storage::StockMoveKind::Adjust}));
  }
  // Stock and reason are in order by now, so only the old version is left to be refused.
  auto stale = cancel_purchase_checked(
      app(), actor_, CancelPurchaseArgs{d.purchase.id, d.purchase.version - 1, "old"});
  ASSERT_FALSE(stale.has_value());
  EXPECT_EQ(stale.error().kind, ErrorKind::Conflict);

  // The extra blanks show that the reason is trimmed and its inner spaces are joined before it
  // reaches the bill, the stock moves, the ledger and the audit entry.
  auto done = cancel(d, " wrong  supplier ");
  ASSERT_TRUE(done.has_value()) << refusal(done);
  EXPECT_EQ(done->purchase.status, DocStatus::Cancelled);
  EXPECT_EQ(done->purchase.cancel_reason, "wrong supplier");
  EXPECT_EQ(done->cancel_blocked, "This bill is already cancelled");
  EXPECT_EQ(done->due, 0);
  EXPECT_EQ(done->supplier.balance, 0);
  EXPECT_EQ(stock(d.lines[0].batch_id), 0);
  // One move out for each of the two lines.
  EXPECT_EQ(count("SELECT count(*) FROM stock_moves WHERE kind = 'purchase_return' AND "
                  "reason = 'Purchase cancelled: wrong supplier'"),
            2);
  // The whole debt is reversed in a single row: two lines of 100000 each.
  EXPECT_EQ(count("SELECT count(*) FROM supplier_ledger WHERE kind = 'cancel' AND "
                  "amount = -200000 AND note = 'wrong supplier'"),
            1);
  EXPECT_EQ(last_audit("purchases.cancel"),
            fmt::format(R"({{"grn_no":"{}","invoice_no":"INV-1","reason":"wrong supplier","total":200000}})",
                        doc_no("GRN", 1)));
  // Uses the detail read after the cancellation, so its version is current and the refusal comes
  // from the status.
  EXPECT_EQ(refusal(cancel(*done)), "This bill is already cancelled");

  // A cancelled invoice number can be entered again.
  EXPECT_EQ(refusal(post(bill_input(seller.id, {bill_line(dolo, "C-9")}))), "<ok>");
}

TEST_F(PurchasePostingTest, GoodsSentBackBlockTheCancellationAndAreListedOnTheBill) {
  PurchaseDetail d = posted(bill_input(seller.id, {bill_line(dolo, "R-1"), bill_line(dolo, "R-2")}));
  // The debit note is written straight into its tables, with one line of 5 units against the
  // bill's second line.
  const storage::RowId note = put("purchase_returns", {{"supplier_id", seller.id}, {"dn_no", "PHDN/2627/000001"},
                                                       {"supply", "intra"}, {"reason", "damaged"},
                                                       {"total", 5000}, {"return_date", today_text()}});
  put("purchase_return_lines", {{"return_id", note}, {"purchase_id", d.purchase.id},
                                {"purchase_line_id", d.lines[1].id}, {"medicine_id", dolo},
                                {"batch_id", d.lines[1].batch_id}, {"units", 5}, {"pack_size", 10}});
  {
    auto db = lock_db(app());
    // Only the returned count is raised; the batch keeps its full stock, so the refusal below
    // can't come from missing units.
    ASSERT_TRUE((*db)->execute("UPDATE purchase_lines SET returned_units = 5 WHERE id = ?1", d.lines[1].id.text()));
  }
  EXPECT_EQ(refusal(cancel(d)), "Some of Dolo 650 was already returned to the supplier");
  auto detail = purchase_detail(app(), actor_, PurchaseIdArgs{d.purchase.id});
  ASSERT_TRUE(detail.has_value()) << refusal(detail);
  ASSERT_EQ(detail->returns.size(), 1U);
  EXPECT_EQ(detail->returns[0].dn_no, "PHDN/2627/000001");
  EXPECT_EQ(detail->returns[0].items, 1);
  EXPECT_EQ(detail->returns[0].totals.grand_total, 5000);
}

TEST_F(PurchasePostingTest, TheListPagesFiltersAndOwes) {
  PurchaseDetail a = posted(bill_input(seller.id, {bill_line(dolo, "L-1")}));
  PurchaseInput percent = bill_input(seller.id, {bill_line(dolo, "L-2")});
  percent.invoice_no = "50%-OFF";
  PurchaseDetail b = posted(percent);
  ASSERT_TRUE(cancel(a).has_value());
  // A payment on account, not tied to a bill. With the first bill cancelled it goes against the
  // second: 100000 less 50000 leaves the 50000 due checked below.
  ledger(seller.id, SupplierLedgerKind::Payment, -50000);

  auto list = [&](PurchaseQuery q) {
    auto page = list_purchases(app(), actor_, ListPurchasesArgs{std::move(q)});
    EXPECT_TRUE(page.has_value()) << refusal(page);
    return page ? *page : storage::PurchaseListPage{};
  };
  storage::PurchaseListPage all = list({.limit = 1000});
  ASSERT_EQ(all.rows.size(), 2U);
  EXPECT_EQ(all.total, 2);
  EXPECT_EQ(all.amount, 100000);  // posted bills only
  // The bill posted last is listed first, although both carry the same date.
  EXPECT_EQ(all.rows[0].id, b.purchase.id);
  EXPECT_EQ(all.rows[0].due, 50000);
  EXPECT_EQ(all.rows[0].due_date, date_in_days(30));
  EXPECT_EQ(all.rows[0].items, 1);
  EXPECT_EQ(all.rows[1].due, 0);  // cancelled

  // The limit is left at 0, which is raised to 1, so one of the two bills comes back.
  EXPECT_EQ(list({}).rows.size(), 1U);
  EXPECT_EQ(list({.q = "50%", .limit = 10}).total, 1);
  // As a wildcard the underscore would match the 0 in 50%-OFF; taken literally it finds nothing.
  EXPECT_EQ(list({.q = "5_", .limit = 10}).total, 0);
  EXPECT_EQ(list({.q = "medplus", .limit = 10}).total, 2);
  // Blanks alone count as no search, so both bills are found.
  EXPECT_EQ(list({.q = "   ", .limit = 10}).total, 2);
  storage::PurchaseListPage gone = list({.status = DocStatus::Cancelled, .limit = 10});
  EXPECT_EQ(gone.total, 1);
  // The cancelled bill is counted in total, but the amount adds up posted bills only.
  EXPECT_EQ(gone.amount, 0);
  EXPECT_EQ(list({.from = date_in_days(1), .limit = 10}).total, 0);
  // April has 30 days, so the text has the right shape but names no real day.
  EXPECT_EQ(refusal(list_purchases(app(), actor_, ListPurchasesArgs{{.from = "2025-04-31"}})),
            "Date is not a valid date");
  EXPECT_EQ(refusal(list_purchases(app(), actor_, ListPurchasesArgs{{.q = std::string(101, 'x')}})),
            "Search text is too long");
}

}  // namespace
}  // namespace rv::app
