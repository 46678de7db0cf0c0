/*
 * Tests what is shown of posted bills: the searchable list, the detail, the print data and the UPI
 * links. Bills are posted through the real path, then stored rows are rewritten with SQL to reach
 * states such as an old date, a cancelled bill or a known bill number. Returns are inserted as
 * bare rows. Settings changed in a test must be saved before a call that goes through the app, but
 * bill_upi_uri takes the shop and sale directly and needs no save.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "app/sales/bill_print.hpp"
#include "app/sales/bill_test_fixture.hpp"
#include "app/sales/counter_upi.hpp"
#include "app/sales/sale_detail.hpp"
#include "app/sales/sale_list.hpp"
#include "storage/rows.hpp"
#include "storage/sales/sale_store.hpp"

namespace rv::app {
namespace {

using testing::BillTest;
class BillViewsTest : public BillTest {
 protected:
  void SetUp() override {
    BillTest::SetUp();
    // GST is 0 and one strip of 10 tablets sells for 10000 paise and costs 6000, so the amounts
    // below are round numbers.
    dolo_ = tablets("Dolo 650", domain::Schedule::None, true, 0);
    batch(dolo_, "B1", date_in_days(30), 1000, 10000, 6000);
  }

  // A posted cash bill of one strip, its stored texts then set as given.
  storage::RowId sold(std::string bill_no, std::string customer, std::string phone, std::string patient = "") {
    auto posted = post(bill({line(dolo_, 10)}, {cash(10000)}), cashier_);
    EXPECT_TRUE(posted) << refusal(posted);
    const storage::RowId id = posted->sale.id;
    auto db = lock_db(app());
    // Posting gives the bill its own number, so it is overwritten here with one the test knows.
    // Empty arguments are written too, which leaves the stored customer name and phone blank.
    EXPECT_TRUE((*db)->execute("UPDATE sales SET bill_no = ?2, customer_name = ?3, customer_phone = ?4, "
                               "patient_name = ?5 WHERE id = ?1",
                               id.text(), bill_no, customer, phone, patient));
    return id;
  }

  // A query of the list with only the given fields set.
  static SaleQuery query(std::string q = "", std::string from = "", std::string to = "",
                         std::optional<domain::DocStatus> status = std::nullopt, std::int64_t limit = 0,
                         std::int64_t offset = 0) {
    SaleQuery s;
    s.q = std::move(q);
    s.from = std::move(from);
    s.to = std::move(to);
    s.status = status;
    s.limit = limit;
    s.offset = offset;
    return s;
  }

  // The list is read as the cashier, and a refusal fails the test but yields an empty page.
  SaleListPage page(SaleQuery q) {
    auto listed = list_sales(app(), cashier_, {std::move(q)});
    EXPECT_TRUE(listed) << refusal(listed);
    return listed ? *listed : SaleListPage{};
  }
  std::vector<std::string> numbers(SaleQuery q) {
    // This replaces the caller's limit so that all the test's bills fit on one page; use page()
    // when the limit itself is under test.
    q.limit = 500;
    std::vector<std::string> out;
    for (const auto& row : page(std::move(q)).rows) out.push_back(row.bill_no);
    return out;
  }

  SaleDetail detail(const storage::RowId& id, const Actor& who) {
    auto d = sale_detail(app(), who, {id});
    EXPECT_TRUE(d) << refusal(d);
    return d ? *d : SaleDetail{};
  }

  // A saved return of `units` of the bill's first line.
  void returned(const storage::RowId& sale, domain::Paise total, std::int64_t created_at) {
    // Only the return and its line are written, with no stock or khata change, so tests must not
    // expect those to move. All tax is 0, which lets gross, taxable, total and refunded be the
    // same amount.
    auto db = lock_db(app());
    const storage::RowId id = storage::new_row_id();
    ASSERT_TRUE(storage::insert_row(**db, "sale_returns", app().identity, id,
                                    {{"request_id", storage::new_row_id()}, {"return_no", "PHR/1/" + id.text()},
                                     {"fy", "2526"}, {"return_date", today()}, {"sale_id", sale},
                                     {"reason", "wrong strength"}, {"gross", total}, {"discount", 0},
                                     {"taxable", total}, {"cgst", 0}, {"sgst", 0}, {"igst", 0},
                                     {"round_off", 0}, {"total", total}, {"refunded", total},
                                     {"refund_mode", "cash"}}));
    // The creation time is set after the insert so that a test can choose the order of returns
    // regardless of when they were inserted.
    ASSERT_TRUE((*db)->execute("UPDATE sale_returns SET created_at = ?2 WHERE id = ?1", id.text(), created_at));
    // The return line copies its medicine and batch from the bill's first line, so the check for
    // an empty list has to come before the [0] accesses.
    auto line = storage::list_sale_lines(**db, sale);
    ASSERT_TRUE(line && !line->empty());
    ASSERT_TRUE(storage::insert_row(**db, "sale_return_lines", app().identity, storage::new_row_id(),
                                    {{"return_id", id}, {"line_position", std::int64_t{0}}, {"medicine_id", (*line)[0].medicine_id},
                                     {"batch_id", (*line)[0].batch_id}, {"name", (*line)[0].name},
                                     {"batch_no", (*line)[0].batch_no}, {"units", std::int64_t{1}}, {"restock", std::int64_t{1}},
                                     {"gross", total}, {"discount", 0}, {"taxable", total}, {"cgst", 0},
                                     {"sgst", 0}, {"igst", 0}, {"total", total}}));
  }

  storage::RowId dolo_;
};

TEST_F(BillViewsTest, TheListMatchesTypedTextLiterally) {
  sold("PH/2526/000500", "Asha Menon", "9847012345");
  sold("PH/2526/50%", "Ravi", "9447000000", "Meera");
  sold("PH/2526/000777", "Anu_K", "8547098470");
  sold("PH/2526/000778", "AnuXK", "7012398470", "Asha's mother");

  // The data is chosen so that a loose match would show. Read as SQL wildcards, "50%" would also
  // find 000500 and "_" would find all four bills. Two other phones contain 9847 further in, so
  // matching anywhere would return three bills. Blank text counts as no search.
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"50%", {"PH/2526/50%"}},
      {"_", {"PH/2526/000777"}},
      {"9847", {"PH/2526/000500"}},  // the phone from its start only
      {"asha", {"PH/2526/000778", "PH/2526/000500"}},  // customer or patient, any case, newest first
      {"meera", {"PH/2526/50%"}},
      {"   ", {"PH/2526/000778", "PH/2526/000777", "PH/2526/50%", "PH/2526/000500"}},
  };
  for (const auto& [q, want] : cases) EXPECT_EQ(numbers(query(q)), want) << "q " << q;
}

TEST_F(BillViewsTest, TheListFiltersCountsAndPages) {
  const auto a = sold("A1", "Asha", "1");
  const auto b = sold("B1", "Binu", "2");
  const auto c = sold("C1", "Chitra", "3");
  sql(fmt::format("UPDATE sales SET bill_date = '2026-01-05' WHERE id = '{}'", a.text()));
  sql(fmt::format("UPDATE sales SET status = 'cancelled' WHERE id = '{}'", c.text()));
  // Three bills in one millisecond: the later row comes first.
  sql("UPDATE sales SET created_at = 1000");
  // The return of 2500 is on B1 and shows in that row, but is not taken off the list's amount: A1
  // and B1 still add up to 10000 + 10000 = 20000.
  returned(b, 2500, 1);

  SaleListPage all = page(query());
  EXPECT_EQ(all.total, 3);
  EXPECT_EQ(all.amount, 20000) << "the cancelled bill is counted, not summed";
  ASSERT_EQ(all.rows.size(), 1u) << "a limit of 0 pages by 1";
  EXPECT_EQ(all.rows[0].bill_no, "C1");
  EXPECT_EQ(all.rows[0].status, domain::DocStatus::Cancelled);

  EXPECT_EQ(numbers(query()), (std::vector<std::string>{"C1", "B1", "A1"}));
  // A negative limit also pages by 1, and the offset of 1 skips C1, so the page holds B1 alone.
  auto second = page(query("", "", "", std::nullopt, -3, 1));
  ASSERT_EQ(second.rows.size(), 1u);
  EXPECT_EQ(second.rows[0].bill_no, "B1");
  EXPECT_EQ(second.rows[0].items, 1);
  EXPECT_EQ(second.rows[0].returned, 2500);
  EXPECT_EQ(second.rows[0].by_name, stored(cashier_.user_id).display_name);
  // A negative offset starts from the first row, so all three bills come back.
  EXPECT_EQ(page(query("", "", "", std::nullopt, 10000, -5)).rows.size(), 3u);

  auto cancelled = page(query("", "", "", domain::DocStatus::Cancelled, 10));
  EXPECT_EQ(cancelled.total, 1);
  EXPECT_EQ(cancelled.amount, 0);
  // Both date bounds are inclusive: the same day as from and to finds the bill of that day.
  EXPECT_EQ(numbers(query("", "2026-01-05", "2026-01-05")), std::vector<std::string>{"A1"});
  // An empty upper bound leaves the range open, and the cancelled C1 is still listed.
  EXPECT_EQ(numbers(query("", today())), (std::vector<std::string>{"C1", "B1"}));
}

TEST_F(BillViewsTest, TheDetailShowsTheBillAsTheScreensNeedIt) {
  // The payments cover the strip's 10000 as 4000 in cash and 6000 on credit. The customer owed
  // nothing before, so the balance after posting is exactly the 6000.
  BillInput credit_bill = bill({line(dolo_, 10)}, {cash(4000), credit(6000)});
  credit_bill.party.customer_id = customer("Asha");
  auto posted = post(credit_bill, cashier_);
  ASSERT_TRUE(posted) << refusal(posted);
  EXPECT_EQ(posted->customer_balance, 6000);
  EXPECT_EQ(posted->request_id, credit_bill.request_id);
  EXPECT_EQ(posted->title, "Bill of supply");
  EXPECT_EQ(posted->cancel_blocked, std::nullopt);
  ASSERT_EQ(posted->payments.size(), 2u);
  EXPECT_EQ(posted->payments[1].mode, domain::PaymentMode::Credit);
  EXPECT_EQ(posted->lines[0].cost, std::nullopt) << "a cashier sees no cost";
  EXPECT_EQ(detail(posted->sale.id, admin_).lines[0].cost, 6000);
  // Cost depends on all the roles an actor holds: a cashier who also has the Store role sees it.
  EXPECT_EQ(detail(posted->sale.id, actor(domain::Role::Cashier, {domain::Role::Store})).lines[0].cost, 6000);

  const auto walk_in = sold("W1", "", "");
  // No customer gives no balance at all, whereas the saved customer below, who paid in full, gets
  // a balance of 0.
  EXPECT_EQ(detail(walk_in, cashier_).customer_balance, std::nullopt);
  BillInput no_khata = bill({line(dolo_, 10)}, {cash(10000)});
  no_khata.party.customer_id = customer("Binu");
  EXPECT_EQ(post(no_khata, cashier_)->customer_balance, 0);

  // The later return is inserted first, so the order checked below can only come from created_at,
  // not from insertion.
  returned(walk_in, 1000, 2000);
  returned(walk_in, 500, 1000);
  const SaleDetail back = detail(walk_in, cashier_);
  ASSERT_EQ(back.returns.size(), 2u);
  EXPECT_EQ(back.returns[0].totals.total, 500) << "oldest first";
  EXPECT_EQ(back.returns[0].refund_mode, domain::PaymentMode::Cash);
  ASSERT_EQ(back.returns[0].lines.size(), 1u);
  // The inserted return row stores no bill number, so this value has to come from the sale it
  // points to.
  EXPECT_EQ(back.returns[0].bill_no, "W1");
  EXPECT_EQ(back.cancel_blocked, "Medicines already came back on this bill. Return the rest instead.");

  // This bill has no returns, so its date is the only thing that blocks cancelling.
  sql(fmt::format("UPDATE sales SET bill_date = '2026-01-05' WHERE id = '{}'", posted->sale.id.text()));
  EXPECT_EQ(detail(posted->sale.id, cashier_).cancel_blocked,
            "Only today's bills can be cancelled. Take the medicines back with a return instead.");
  sql(fmt::format("UPDATE sales SET status = 'cancelled' WHERE id = '{}'", posted->sale.id.text()));
  // The bill still has its old date, so this also checks that being cancelled is reported ahead of
  // being too old.
  EXPECT_EQ(detail(posted->sale.id, cashier_).cancel_blocked, "This bill is already cancelled");

  EXPECT_EQ(refusal(sale_detail(app(), cashier_, {storage::new_row_id()})), "bill not found");
  // A soft-deleted bill gets the same refusal as an id that never existed.
  sql(fmt::format("UPDATE sales SET deleted_at = 1 WHERE id = '{}'", walk_in.text()));
  EXPECT_EQ(refusal(sale_detail(app(), cashier_, {walk_in})), "bill not found");
}

TEST_F(BillViewsTest, ThePrintCarriesTheUpiLinkOnlyForCreditItMayAskFor) {
  settings_.shop_name = "Sri Sai & Sons";
  settings_.upi_vpa = "sri.sai@okbank";
  settings_.show_upi_qr = true;
  settings_.gst_mode = GstMode::Composition;
  settings_.gstin = "32AAAAA0000A1Z5";
  settings_.state_code = "32";
  save_settings();
  // The payments are 3450 in cash and 6550 on credit, so a link asking for 65.50 proves that it
  // uses the credit and not the total of 100.00. The shop and customer are in different states to
  // tell the two state names apart.
  BillInput in = bill({line(dolo_, 10)}, {cash(3450), credit(6550)});
  in.party.customer_id = customer("Asha", 0, 0, "", "29");
  auto posted = post(in, cashier_);
  ASSERT_TRUE(posted) << refusal(posted);
  const std::string bill_no = posted->sale.bill_no;

  auto print = sale_print(app(), cashier_, {posted->sale.id});
  ASSERT_TRUE(print) << refusal(print);
  std::string encoded_no = bill_no;
  // Each slash becomes %2F, as in PH/1 to PH%2F1. The search resumes at the replacement, which
  // holds no slash, so the loop ends.
  for (std::size_t at = 0; (at = encoded_no.find('/', at)) != std::string::npos;) encoded_no.replace(at, 1, "%2F");
  EXPECT_EQ(print->upi_uri, "upi://pay?pa=sri.sai@okbank&pn=Sri%20Sai%20%26%20Sons&am=65.50&cu=INR&tn=Bill%20" +
                                encoded_no);
  EXPECT_EQ(print->tax_note, "Composition taxable person, not eligible to collect tax on supplies");
  EXPECT_EQ(print->state_name, "Kerala");
  EXPECT_EQ(print->customer_state_name, "Karnataka");
  EXPECT_EQ(print->amount_words, "Rupees One Hundred Only");
  EXPECT_EQ(print->printed_by, stored(cashier_.user_id).display_name);
  std::string answer;
  std::string detail;
  std::string shop;
  wire::write_result(answer, *print);
  wire::write_result(detail, print->detail);
  serialize_shop_settings(shop, print->shop);
  // The nested detail and shop are serialised separately and spliced in, so this pins the names
  // and order of the outer fields without repeating the inner layouts. The link can be pasted in
  // raw because it holds no character that JSON must escape.
  EXPECT_EQ(answer, R"({"detail":)" + detail + R"(,"shop":)" + shop +
                        R"(,"state_name":"Kerala","customer_state_name":"Karnataka",)"
                        R"("amount_words":"Rupees One Hundred Only",)"
                        R"("tax_note":"Composition taxable person, not eligible to collect tax on supplies",)"
                        R"("upi_uri":")" + *print->upi_uri + R"(","printed_by":")" + print->printed_by + R"("})");
  // Printing again is allowed and adds its own audit entry, making two with the first print above.
  ASSERT_TRUE(sale_print(app(), cashier_, {posted->sale.id}));
  EXPECT_EQ(audit_count("sales.print"), 2);
  EXPECT_EQ(last_audit("sales.print"), R"({"bill_no":")" + bill_no + R"("})");

  const std::pair<const char*, std::function<void(ShopSettings&, storage::Sale&)>> no_link[] = {
      {"paid in full", [](ShopSettings&, storage::Sale& s) { s.credit = 0; }},
      {"cancelled", [](ShopSettings&, storage::Sale& s) { s.status = domain::DocStatus::Cancelled; }},
      {"no UPI id", [](ShopSettings& shop, storage::Sale&) { shop.upi_vpa = ""; }},
      {"QR off", [](ShopSettings& shop, storage::Sale&) { shop.show_upi_qr = false; }},
  };
  // Each case starts from fresh copies that would give a link, so the one change made is what
  // removes it.
  for (const auto& [name, change] : no_link) {
    ShopSettings shop = settings_;
    storage::Sale sale = posted->sale;
    change(shop, sale);
    EXPECT_EQ(bill_upi_uri(shop, sale), std::nullopt) << name;
  }
  // A payee name takes the place of the shop name in the link. The credit of 5 paise checks the
  // zero padding, giving 0.05 rather than 0.5.
  settings_.upi_payee_name = "Sai";
  storage::Sale small = posted->sale;
  small.credit = 5;
  EXPECT_NE(bill_upi_uri(settings_, small)->find("pn=Sai&am=0.05&"), std::string::npos);

  settings_.gst_mode = GstMode::Regular;
  // Regular mode drops the composition note, and a state code without a known name gives an empty
  // name rather than a refusal.
  settings_.state_code = "99";
  save_settings();
  print = sale_print(app(), cashier_, {posted->sale.id});
  ASSERT_TRUE(print) << refusal(print);
  EXPECT_EQ(print->tax_note, "");
  EXPECT_EQ(print->state_name, "");
  // The count of 3 is the two earlier prints plus the one just above; the refused print adds none.
  EXPECT_EQ(refusal(sale_print(app(), cashier_, {storage::new_row_id()})), "bill not found");
  EXPECT_EQ(audit_count("sales.print"), 3) << "a missing bill prints nothing and records nothing";
}

}  // namespace
}  // namespace rv::app

namespace rv::app {
namespace {

TEST_F(BillViewsTest, TheCounterLinkAsksForTheUpiPartWithoutANote) {
  // The link is built from the stored settings, so each change below is saved before the next
  // call.
  auto link = [&](domain::Paise amount) { return counter_upi_link(app(), cashier_, CounterUpiArgs{amount}); };
  ASSERT_TRUE(link(10000));
  // A shop without a UPI id is a successful call with an empty result, not a refusal.
  EXPECT_EQ(*link(10000), std::nullopt) << "no UPI id";

  settings_.shop_name = "Sri Sai & Sons";
  settings_.upi_vpa = "sri.sai@okbank";
  save_settings();
  // 23550 paise become 235.50. This link writes the @ of the UPI id as %40, while the printed
  // bill's link keeps it as it is, so the two expected strings are not interchangeable.
  EXPECT_EQ(*link(23550), "upi://pay?pa=sri.sai%40okbank&pn=Sri%20Sai%20%26%20Sons&am=235.50&cu=INR");
  // A zero or negative amount leaves nothing to ask for, so the result is empty even with a UPI id
  // set.
  EXPECT_EQ(*link(0), std::nullopt);
  EXPECT_EQ(*link(-100), std::nullopt);
  settings_.upi_payee_name = "Sai Medicals";
  save_settings();
  EXPECT_EQ(*link(5), "upi://pay?pa=sri.sai%40okbank&pn=Sai%20Medicals&am=0.05&cu=INR");
}

}  // namespace
}  // namespace rv::app
