// Sale returns (quote, posting, print) and the same-day cancellation of a bill, on a real
// database through the real stores.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/sales/bill_cancellation.hpp"
#include "app/sales/bill_test_fixture.hpp"
#include "app/sales/return_posting.hpp"
#include "app/sales/return_quote.hpp"
#include "storage/sales/sale_return_store.hpp"

namespace rv::app {
namespace {

using testing::BillTest;
// Fixture in which each test starts with one medicine, Dolo, sold loose in strips of 10, and one
// batch of 100 tablets. Its GST rate is 0 and a tablet costs 1000 paise, so the expected amounts
// below can be worked out as units times 1000. The helpers that read or write the database take
// the lock for their own call and let go of it on return.
class ReturnsTest : public BillTest {
 protected:
  void SetUp() override {
    BillTest::SetUp();
    dolo_ = tablets("Dolo 650", domain::Schedule::None, true, 0);
    batch_ = batch(dolo_, "B1", date_in_days(200), 100, 10000);  // ₹10 a tablet
  }

  // A posted bill of `units` tablets of Dolo; `on_khata` of it on the customer's khata.
  SaleDetail sell(std::int64_t units, domain::Paise on_khata = 0, std::optional<storage::RowId> customer = {}) {
    // In paise, and it has to match the price of the batch made in SetUp: 23 tablets give 23000.
    // Change one without the other and the payments no longer add up to the bill.
    const domain::Paise total = units * 1000;
    std::vector<SalePayment> pays;
    // A part of 0 gets no payment row, so sell(10, 10000, asha) posts a single credit row and no
    // cash row.
    if (total - on_khata > 0) pays.push_back(cash(total - on_khata));
    if (on_khata > 0) pays.push_back(credit(on_khata));
    BillInput in = bill({line(dolo_, units)}, pays);
    in.party.customer_id = customer;
    // The check is an EXPECT because gtest's fatal assertions need a function returning void. A
    // refused bill is reported here and an empty SaleDetail goes back, so later failures in the
    // same test may just follow from this one.
    auto posted = post(in, cashier_);
    EXPECT_TRUE(posted) << refusal(posted);
    return posted ? *posted : SaleDetail{};
  }

  // A new request id is drawn on each call, so two calls with equal lines are two separate
  // returns. To test a repeated request, keep the ReturnInput and post it again.
  static ReturnInput ret(const storage::RowId& sale_id, std::vector<ReturnLineInput> lines,
                         std::string reason = "Not needed", std::optional<domain::PaymentMode> mode = {}) {
    return {storage::new_row_id(), sale_id, std::move(lines), std::move(reason), mode, std::nullopt};
  }

  // An empty date stands for today. The temporary string lives until build_return_quote has
  // returned, which is long enough for the view it is passed as.
  AppResult<ReturnQuote> quote(const ReturnInput& in, std::string_view date = "") {
    auto db = lock_db(app());
    return build_return_quote(**db, in, date.empty() ? today() : std::string(date));
  }

  std::int64_t stock() { return read_batch(batch_).qty_units; }
  // A failed query answers -1, which no row count can equal, so a broken statement fails the
  // comparison instead of passing as 0.
  std::int64_t count(std::string_view sql) {
    auto db = lock_db(app());
    return (*db)->query_int(sql).value_or(-1);
  }
  // `arg` is bound to ?1. The ASSERT leaves this helper, not the calling test, which runs on after
  // a failed statement.
  void run(std::string_view sql, std::string_view arg) {
    auto db = lock_db(app());
    ASSERT_TRUE((*db)->execute(sql, arg));
  }
  // Positive means the customer owes the shop. A failed read gives -1 paisa, which none of the
  // tests expects.
  domain::Paise balance(const storage::RowId& customer) {
    auto db = lock_db(app());
    return get_khata_balance(**db, customer).value_or(-1);
  }

  storage::RowId dolo_, batch_;
};

// Quotes write nothing, so all 23 tablets can still come back in each case and the order of the
// cases does not matter.
TEST_F(ReturnsTest, QuoteRefusals) {
  const SaleDetail b = sell(23);
  struct Case {
    const char* name;
    std::vector<ReturnLineInput> lines;
    std::string message;
  };
  // A line reads as position on the bill, units, back on the shelf or not. The limit of 23 is
  // worded in packs of 10: 2 strips + 3 tablets. In the last case position 7 is not on the bill
  // and position 0 is listed twice, yet the quote passes, because the two 0-unit entries are
  // dropped before either check.
  const Case cases[] = {
      {"one unit more than sold", {{0, 24, true}}, "Dolo 650: only 2 strips + 3 tablets can come back"},
      {"negative units", {{0, -1, true}}, "Dolo 650: only 2 strips + 3 tablets can come back"},
      {"the same line twice", {{0, 1, true}, {0, 1, true}}, "A bill line is listed twice"},
      {"a line not on the bill", {{1, 1, true}}, "That line is not on this bill"},
      {"zero lines are skipped before any check", {{7, 0, true}, {0, 0, true}, {0, 23, true}}, "<ok>"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal(quote(ret(b.sale.id, c.lines))), c.message) << c.name;

  // With nothing but 0-unit lines the quote succeeds, empty and with zero totals. It is the
  // posting that refuses such a return, as PostingRefusalsWriteNothing shows.
  auto empty = quote(ret(b.sale.id, {{0, 0, true}}));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->lines.empty());
  EXPECT_EQ(empty->totals, storage::ReturnTotals{});
  EXPECT_EQ(refusal(quote(ret(storage::new_row_id(), {{0, 1, true}}))), "bill not found");
}

// A 150 ml syrup sold only as a whole bottle comes back in bottles: 1 ml back is refused, 150
// is one bottle. Dolo, sold loose, still comes back by the tablet, and so does a line sold
// loose before its medicine was switched to whole packs.
TEST_F(ReturnsTest, AMedicineSoldWholeOnlyComesBackInWholePacks) {
  // Stock is counted in the loose unit, so a bottle is 150 units. The batch of 600 is 4 bottles at
  // 13500 paise, and the 300 sold below are 2 bottles for 27000.
  storage::MedicineFields f = fields("Cough syrup", "Micro Labs", 150);
  f.pack_unit = "bottle";
  f.loose_unit = "ml";
  f.sell_loose = false;
  const storage::RowId syrup = medicine(f);
  batch(syrup, "S1", date_in_days(200), 600, 13500);
  auto posted = post(bill({line(syrup, 300), line(dolo_, 23)}, {cash(27000 + 23000)}), cashier_);
  ASSERT_TRUE(posted) << refusal(posted);
  EXPECT_EQ(posted->whole_pack_lines, (std::vector<std::uint32_t>{0}));

  // `outcome` holds either the refusal or the total as text, so one comparison serves both. 151 is
  // there because it is more than a bottle without being a multiple of 150.
  struct Case {
    std::int64_t units;
    std::string outcome;
  } cases[] = {
      {1, "Cough syrup is sold in whole bottles of 150 — return whole bottles"},
      {151, "Cough syrup is sold in whole bottles of 150 — return whole bottles"},
      {150, "13500"},
      {300, "27000"},
  };
  for (const Case& c : cases) {
    auto q = quote(ret(posted->sale.id, {{0, c.units, true}}));
    EXPECT_EQ(q ? std::to_string(q->totals.total) : q.error().message, c.outcome) << c.units;
  }
  auto loose = quote(ret(posted->sale.id, {{1, 3, true}}));
  ASSERT_TRUE(loose) << refusal(loose);
  EXPECT_EQ(loose->totals.total, 3000);

  {
    // Dolo becomes a whole-pack medicine after the bill was posted. The block ends the lock before
    // quote takes it again.
    auto db = lock_db(app());
    ASSERT_TRUE(storage::update_row(**db, "medicines", app().identity, dolo_, std::nullopt, {{"sell_loose", 0}}));
  }
  // 23 tablets are not a whole number of strips of 10, so the line itself shows a loose sale, and
  // 3 tablets must still be accepted whatever the medicine says now.
  auto sold_loose = quote(ret(posted->sale.id, {{1, 3, true}}));
  EXPECT_TRUE(sold_loose) << "23 tablets went out loose; " << refusal(sold_loose);
  auto db = lock_db(app());
  auto detail = load_sale_detail(**db, admin_, posted->sale.id, today());
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->whole_pack_lines, (std::vector<std::uint32_t>{0}));
}

// Three tablets at 1005 come to 3015, and the bill is rounded to 3000. The -15 must land on one
// return, or the returns would not add up to what was paid.
TEST_F(ReturnsTest, LastReturnTakesUpTheBillsRoundOffAndNamesAFullyReturnedLine) {
  const auto odd = tablets("Odd", domain::Schedule::None, true, 1200);
  batch(odd, "O1", date_in_days(200), 100, 10050);  // ₹10.05 a tablet
  auto posted = post(bill({line(odd, 3)}, {cash(3000)}), cashier_);
  ASSERT_TRUE(posted) << refusal(posted);
  ASSERT_EQ(posted->sale.totals.grand_total, 3000);

  // Two tablets are still out after this return, so it carries no round-off and is worth the plain
  // 1005.
  auto first = post_return(app(), pharmacist_, {ret(posted->sale.id, {{0, 1, true}})});
  ASSERT_TRUE(first) << refusal(first);
  EXPECT_EQ(first->totals.total, 1005);
  EXPECT_EQ(first->totals.round_off, 0);
  // This quote would empty the bill, so it takes the round-off: 2 × 1005 = 2010, less 15 is 1995,
  // and 1005 + 1995 = 3000. The line keeps 2010; the -15 shows in the totals alone.
  auto last = quote(ret(posted->sale.id, {{0, 2, true}}));
  ASSERT_TRUE(last);
  EXPECT_EQ(last->totals.total, 1995);
  EXPECT_EQ(last->totals.round_off, -15);
  EXPECT_EQ(last->lines[0].calc.total, 2010);
  // Units that do not go back on the shelf still count as returned, so the line is used up and the
  // next quote is refused with 0 left.
  auto saved = post_return(app(), pharmacist_, {ret(posted->sale.id, {{0, 2, false}})});
  ASSERT_TRUE(saved);
  EXPECT_EQ(refusal(quote(ret(posted->sale.id, {{0, 1, true}}))), "Odd: only 0 strips can come back");
}

TEST_F(ReturnsTest, KhataIsSettledBeforeMoneyGoesBack) {
  // A ₹100 bill with ₹60 on khata; the customer paid ₹20 since and owes ₹40.
  const storage::RowId asha = customer("Asha");
  const SaleDetail b = sell(10, 6000, asha);
  {
    // A payment is entered as a negative amount: 6000 - 2000 leaves 4000 owed.
    auto db = lock_db(app());
    ASSERT_TRUE(append_khata_entry(**db, admin_,
                                   {asha, today(), KhataKind::Payment, -2000, domain::PaymentMode::Cash, "", std::nullopt,
                                    std::nullopt, std::nullopt}));
  }
  // Five tablets are worth 5000. The khata takes the 4000 still owed and the remaining 1000 is
  // handed back.
  auto q = quote(ret(b.sale.id, {{0, 5, true}}));
  ASSERT_TRUE(q);
  EXPECT_EQ(q->totals.total, 5000);
  EXPECT_EQ(q->to_khata, 4000);
  EXPECT_EQ(q->refunded, 1000);
  EXPECT_FALSE(q->credit_note);
  EXPECT_EQ(q->title, "Sale return");

  auto saved = post_return(app(), pharmacist_, {ret(b.sale.id, {{0, 5, true}})});
  ASSERT_TRUE(saved) << refusal(saved);
  EXPECT_EQ(saved->refund_mode, domain::PaymentMode::Cash) << "money back with no mode is cash";
  EXPECT_EQ(balance(asha), 0);
  // Khata has nothing left to absorb: the rest comes back as money.
  auto rest = quote(ret(b.sale.id, {{0, 5, true}}));
  ASSERT_TRUE(rest);
  EXPECT_EQ(rest->to_khata, 0);
  EXPECT_EQ(rest->refunded, 5000);

  // A walk-in bill never touches the khata.
  auto walk_in = quote(ret(sell(2).sale.id, {{0, 2, true}}));
  ASSERT_TRUE(walk_in);
  EXPECT_EQ(walk_in->refunded, 2000);
}

// The year counts as well as the month, hence the pair a full year apart, April 2025 and April
// 2026. A bill date that cannot be read gives a plain sale return, not an error.
TEST_F(ReturnsTest, ABillOfAnEarlierMonthGoesOutAsACreditNote) {
  const SaleDetail b = sell(4);
  struct Case {
    const char* bill_date;
    const char* return_date;
    bool credit_note;
  };
  const Case cases[] = {{"2026-03-31", "2026-04-01", true},
                        {"2026-04-02", "2026-04-30", false},
                        {"2025-04-10", "2026-04-10", true},
                        {"bad", "", false}};
  // The same bill is redated on each turn. An empty return date is sent as "x", since quote would
  // turn an empty one into today and the case would no longer test an unreadable date.
  for (const auto& c : cases) {
    run(fmt::format("UPDATE sales SET bill_date = '{}' WHERE id = ?1", c.bill_date), b.sale.id.text());
    auto q = quote(ret(b.sale.id, {{0, 1, true}}), *c.return_date ? c.return_date : "x");
    ASSERT_TRUE(q) << refusal(q);
    EXPECT_EQ(q->credit_note, c.credit_note) << c.bill_date << " → " << c.return_date;
    EXPECT_EQ(q->title, c.credit_note ? "Credit note" : "Sale return");
  }
}

TEST_F(ReturnsTest, APostingWritesOnceAndRestocksOnlyWhatGoesBackOnTheShelf) {
  const auto crocin = tablets("Crocin", domain::Schedule::None, true, 0);
  const auto crocin_batch = batch(crocin, "C1", date_in_days(200), 50, 5000);
  auto posted = post(bill({line(dolo_, 10), line(crocin, 10)}, {cash(15000)}), cashier_);
  ASSERT_TRUE(posted) << refusal(posted);
  // Read after the sale, so that any difference later on comes from the return.
  const std::int64_t dolo_before = stock();
  const std::int64_t crocin_before = read_batch(crocin_batch).qty_units;

  // The lines are given against the bill's order to show that they are read back in it. 4 Crocin
  // at 500 and 3 Dolo at 1000 make the 5000 expected below.
  ReturnInput in = ret(posted->sale.id, {{1, 4, false}, {0, 3, true}}, "  Doctor   changed  ", domain::PaymentMode::Upi);
  auto saved = post_return(app(), pharmacist_, {in});
  ASSERT_TRUE(saved) << refusal(saved);
  const std::string fy = domain::financial_year_label(domain::ist_date_from_ms(domain::now_ms()));
  EXPECT_EQ(saved->return_no, "PHR/" + fy + "/000001");
  EXPECT_EQ(saved->reason, "Doctor changed");
  EXPECT_EQ(saved->refund_mode, domain::PaymentMode::Upi);
  EXPECT_EQ(saved->totals.total, 5000);
  ASSERT_EQ(saved->lines.size(), 2u);
  EXPECT_EQ(saved->lines[0].line, 0u) << "lines read back in bill order";
  EXPECT_EQ(stock(), dolo_before + 3);
  EXPECT_EQ(read_batch(crocin_batch).qty_units, crocin_before) << "not restocked";
  // Both lines count as returned, 4 + 3 = 7, but the Crocin is not restocked and so leaves no
  // stock move: one row, for the Dolo.
  EXPECT_EQ(count("SELECT sum(returned_units) FROM sale_lines"), 7);
  EXPECT_EQ(count("SELECT count(*) FROM stock_moves WHERE kind = 'sale_return'"), 1);
  EXPECT_EQ(nlohmann::json::parse(last_audit("sales.return")),
            (nlohmann::json{{"bill_no", posted->sale.bill_no}, {"credit_note", false}, {"reason", "Doctor changed"},
                            {"refunded", 5000}, {"return_no", saved->return_no}, {"to_khata", 0}, {"total", 5000}}));

  // The request id is unchanged while lines and reason differ. The 7 Dolo left could come back, so
  // it is the repeated id that makes the answer the first return and keeps a second row from being
  // written.
  in.lines = {{0, 7, true}};
  in.reason = "another";
  auto again = post_return(app(), pharmacist_, {in});
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *saved) << "a repeated request answers the first return";
  EXPECT_EQ(count("SELECT count(*) FROM sale_returns"), 1);
}

TEST_F(ReturnsTest, PostingRefusalsWriteNothing) {
  const storage::RowId asha = customer("Asha");
  const SaleDetail b = sell(10, 10000, asha);
  struct Case {
    const char* name;
    ReturnInput in;
    std::string message;
  };
  // Two tablets are worth 2000, so an expected total of 1999 is off by a single paisa and must
  // still be refused.
  ReturnInput stale = ret(b.sale.id, {{0, 2, true}});
  stale.expected_total = 1999;
  // One character over the limit of 200.
  std::string long_reason(201, 'x');
  const Case cases[] = {
      {"blank reason", ret(b.sale.id, {{0, 2, true}}, "   "), "Say why the medicines came back"},
      {"long reason", ret(b.sale.id, {{0, 2, true}}, long_reason), "Reason is too long (max 200)"},
      {"nothing back", ret(b.sale.id, {{0, 0, true}}), "Choose what is coming back"},
      {"stale total", stale, "The return changed while saving. Check the amount and save again."},
      {"refund to khata", ret(b.sale.id, {{0, 2, true}}, "x", domain::PaymentMode::Credit),
       "Hand the money back as cash, UPI or card"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal(post_return(app(), pharmacist_, {c.in})), c.message) << c.name;
  // Checked once after all the cases, so a row written by any of them would show here.
  EXPECT_EQ(count("SELECT count(*) FROM sale_returns"), 0);

  // All of it comes off the khata: no refund mode is kept, whatever was asked.
  auto saved = post_return(app(), pharmacist_, {ret(b.sale.id, {{0, 2, true}}, "x", domain::PaymentMode::Upi)});
  ASSERT_TRUE(saved) << refusal(saved);
  EXPECT_EQ(saved->to_khata, 2000);
  EXPECT_EQ(saved->refund_mode, std::nullopt);
  EXPECT_EQ(balance(asha), 8000);
}

// The audit log gains a row for each print that succeeds, so printing twice gives 2. Once the bill
// is marked deleted the print is refused and the count stays at 2.
TEST_F(ReturnsTest, ReturnPrintRecordsEveryPrint) {
  const SaleDetail b = sell(3);
  auto saved = post_return(app(), pharmacist_, {ret(b.sale.id, {{0, 3, true}})});
  ASSERT_TRUE(saved);
  auto print = return_print(app(), pharmacist_, {saved->id});
  ASSERT_TRUE(print) << refusal(print);
  EXPECT_EQ(print->title, "Sale return");
  EXPECT_EQ(print->shop.shop_name, "Sri Sai Medicals");
  EXPECT_FALSE(print->amount_words.empty());
  ASSERT_TRUE(return_print(app(), pharmacist_, {saved->id}));
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action = 'sales.return_print'"), 2);
  run("UPDATE sales SET deleted_at = 1 WHERE id = ?1", b.sale.id.text());
  EXPECT_EQ(refusal(return_print(app(), pharmacist_, {saved->id})), "bill not found");
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action = 'sales.return_print'"), 2);
}

// Of the 50000 bill, 20000 is on khata. Cancelling adds a khata row of -20000 instead of removing
// the old one, which brings the balance to 0, and puts the 50 tablets back in the batch.
TEST_F(ReturnsTest, CancellingTodaysBillPutsStockAndKhataBack) {
  const storage::RowId asha = customer("Asha");
  const SaleDetail b = sell(50, 20000, asha);
  const std::int64_t after_sale = stock();
  auto cancelled = cancel_bill(app(), admin_, {b.sale.id, b.sale.version, "  Billed   twice "});
  ASSERT_TRUE(cancelled) << refusal(cancelled);
  EXPECT_EQ(cancelled->sale.status, domain::DocStatus::Cancelled);
  EXPECT_EQ(cancelled->sale.cancel_reason, "Billed twice");
  EXPECT_EQ(stock(), after_sale + 50);
  EXPECT_EQ(balance(asha), 0);
  EXPECT_EQ(count("SELECT count(*) FROM khata WHERE kind = 'cancel' AND amount = -20000"), 1);
  EXPECT_EQ(nlohmann::json::parse(last_audit("sales.cancel")),
            (nlohmann::json{{"bill_no", b.sale.bill_no}, {"reason", "Billed twice"}, {"total", 50000}}));
  // A cancelled bill has already put its stock back; a return on top would count the same tablets
  // twice.
  EXPECT_EQ(refusal(quote(ret(b.sale.id, {{0, 1, true}}))), "This bill was cancelled");
}

// Three bills, one for each state: partly returned, moved to another day by SQL, and untouched.
TEST_F(ReturnsTest, CancellationRefusals) {
  const SaleDetail returned = sell(2);
  ASSERT_TRUE(post_return(app(), pharmacist_, {ret(returned.sale.id, {{0, 1, true}})}));
  const SaleDetail old = sell(2);
  run("UPDATE sales SET bill_date = '2020-01-01' WHERE id = ?1", old.sale.id.text());
  const SaleDetail fresh = sell(2);
  // Taken after the sales and the one return, so a change could come only from a cancellation that
  // should have been refused.
  const std::int64_t stock_before = stock();
  struct Case {
    const char* name;
    CancelBillArgs args;
    std::string message;
  };
  const Case cases[] = {
      {"blank reason", {fresh.sale.id, fresh.sale.version, "  "}, "Give a reason for cancelling"},
      {"another day", {old.sale.id, old.sale.version, "x"},
       "Only today's bills can be cancelled. Take the medicines back with a return instead."},
      {"returned", {returned.sale.id, returned.sale.version, "x"},
       "Medicines already came back on this bill. Return the rest instead."},
      {"stale version", {fresh.sale.id, fresh.sale.version - 1, "x"},
       "record was changed by someone else; reload and try again"},
      {"no bill", {storage::new_row_id(), 1, "x"}, "bill not found"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal(cancel_bill(app(), admin_, c.args)), c.message) << c.name;
  EXPECT_EQ(stock(), stock_before);
  // The untouched bill can still be cancelled after its refusals. The second try sends the next
  // version, so that it is refused for the bill's status and not for a stale version.
  ASSERT_TRUE(cancel_bill(app(), admin_, {fresh.sale.id, fresh.sale.version, "x"}));
  EXPECT_EQ(refusal(cancel_bill(app(), admin_, {fresh.sale.id, fresh.sale.version + 1, "x"})),
            "This bill is already cancelled");
}

// The order is inserted directly as delivered and tied to the bill by sale_id. Cancelling must
// change both: status back to ready and sale_id cleared, since the bill it points to no longer
// stands.
TEST_F(ReturnsTest, CancellingPutsItsPrescriptionOrderBackOnTheReadyShelf) {
  const SaleDetail b = sell(1);
  const storage::RowId order = storage::new_row_id();
  {
    auto db = lock_db(app());
    ASSERT_TRUE(storage::insert_row(**db, "rx_orders", app().identity, order,
                                    {{"request_id", storage::new_row_id()}, {"order_no", "PHRX/1/1"}, {"fy", "2627"},
                                     {"bill_request_id", storage::new_row_id()}, {"source", "phone"},
                                     {"status", "delivered"}, {"status_at", 1}, {"sale_id", b.sale.id}}));
  }
  ASSERT_TRUE(cancel_bill(app(), admin_, {b.sale.id, b.sale.version, "Wrong customer"}));
  EXPECT_EQ(count("SELECT count(*) FROM rx_orders WHERE status = 'ready' AND sale_id IS NULL"), 1);
}

}  // namespace
}  // namespace rv::app
