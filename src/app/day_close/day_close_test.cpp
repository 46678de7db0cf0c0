// The day's figures and the close of the drawer, on a real database through the real stores.
#include "app/day_close/day_close.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/sales/bill_cancellation.hpp"
#include "app/sales/bill_test_fixture.hpp"
#include "app/sales/return_posting.hpp"

namespace rv::app {
namespace {

using testing::BillTest;
// Starts each test with one item in stock. The helpers go through the app's own calls and report a
// refusal with EXPECT, since ASSERT can't be used in a function that returns a value. They then
// hand back an empty record, so a test runs on after a failed helper.
class DayCloseTest : public BillTest {
 protected:
  void SetUp() override {
    BillTest::SetUp();
    dolo_ = tablets("Dolo 650", domain::Schedule::None, true, 0);
    // At 1000 paise a tablet, the payments given to sell come to units × 1000: 50 tablets are paid
    // with 30000 in cash and 20000 on credit.
    batch(dolo_, "B1", date_in_days(200), 1000, 10000);  // ₹10 a tablet
  }

  SaleDetail sell(std::vector<SalePayment> pays, std::int64_t units, std::optional<storage::RowId> customer = {}) {
    BillInput in = bill({line(dolo_, units)}, std::move(pays));
    in.party.customer_id = customer;
    auto posted = post(in, cashier_);
    EXPECT_TRUE(posted) << refusal(posted);
    return posted ? *posted : SaleDetail{};
  }

  DayClosePreview preview(std::optional<std::string> date = std::nullopt) {
    auto p = day_close_preview(app(), cashier_, {std::move(date)});
    EXPECT_TRUE(p) << refusal(p);
    return p ? *p : DayClosePreview{};
  }

  // A close of `date` as the screen sends it: the preview's cash_net and opening cash.
  AppResult<storage::DayClose> close(std::string date, domain::Paise counted, domain::Paise kept, std::string note = "",
                                     std::optional<std::int64_t> version = std::nullopt) {
    // Reading the preview right before the close keeps expected_net equal to the day's cash_net. A
    // refusal from this helper is therefore about the drawer difference or the version, not about
    // figures that moved.
    const DayClosePreview p = preview(date);
    return close_day(app(), cashier_, {{date, p.opening_cash, counted, kept, std::move(note), p.day.cash_net, version}});
  }

  storage::RowId dolo_;
};

TEST_F(DayCloseTest, TheDaysFiguresCountWhatTheDrawerShouldHold) {
  EXPECT_EQ(preview().day, storage::DayTotals{}) << "a quiet day is all zeros";
  const storage::RowId asha = customer("Asha");
  sell({cash(30000), credit(20000)}, 50, asha);
  sell({{domain::PaymentMode::Upi, 5000, ""}, {domain::PaymentMode::Card, 5000, ""}}, 10);
  // This bill is cancelled below and must leave no trace in the figures: bills stays at 2 and cash
  // at 30000, though 1000 was taken.
  const SaleDetail cancelled = sell({cash(1000)}, 1);
  ASSERT_TRUE(cancel_bill(app(), admin_, {cancelled.sale.id, cancelled.sale.version, "Billed twice"}));
  {
    // The braces release the lock at the end of the block, so it isn't held while later calls work
    // through app().
    auto db = lock_db(app());
    // Payments are negative because they lower what the customer owes. The 4000 in cash and 1000
    // by UPI give collected 5000, but only the 4000 reaches the drawer.
    ASSERT_TRUE(append_khata_entry(**db, admin_,
                                   {asha, today(), KhataKind::Payment, -4000, domain::PaymentMode::Cash, "", std::nullopt,
                                    std::nullopt, std::nullopt}));
    ASSERT_TRUE(append_khata_entry(**db, admin_,
                                   {asha, today(), KhataKind::Payment, -1000, domain::PaymentMode::Upi, "", std::nullopt,
                                    std::nullopt, std::nullopt}));
  }
  // An older bill returned today counts on today: ₹10 off the khata, ₹20 back in cash.
  const SaleDetail old = sell({cash(3000)}, 3);
  {
    auto db = lock_db(app());
    // Moving the bill's date back takes its 3000 out of today's total and cash. The return posted
    // below still falls on today, so the two dates are told apart.
    ASSERT_TRUE((*db)->execute("UPDATE sales SET bill_date = '2020-01-01' WHERE id = ?1", old.sale.id.text()));
  }
  ReturnInput back{storage::new_row_id(), old.sale.id, {{0, 3, true}}, "Not needed", std::nullopt, std::nullopt};
  ASSERT_TRUE(post_return(app(), pharmacist_, {back}));

  const storage::DayTotals t = preview().day;
  EXPECT_EQ(t.bills, 2);
  EXPECT_EQ(t.total, 60000);
  EXPECT_EQ(t.cash, 30000);
  EXPECT_EQ(t.upi, 5000);
  EXPECT_EQ(t.card, 5000);
  EXPECT_EQ(t.credit, 20000);
  EXPECT_EQ(t.returns, 1);
  EXPECT_EQ(t.refunded, 3000);
  EXPECT_EQ(t.refunded_cash, 3000);
  EXPECT_EQ(t.returned_to_khata, 0);
  EXPECT_EQ(t.collected, 5000);
  EXPECT_EQ(t.collected_cash, 4000);
  // Only cash moves the drawer: 30000 from bills plus 4000 from the khata less 3000 refunded is
  // 31000. UPI, card and credit stay out of it.
  EXPECT_EQ(t.cash_net, 30000 + 4000 - 3000);
  auto today_figures = sales_today(app(), cashier_);
  ASSERT_TRUE(today_figures);
  EXPECT_EQ(*today_figures, t);
}

// The rows follow the order of the checks, and some break two rules on purpose. A count of -1 with
// 0 kept is also kept above counted, so its message shows that the ranges are tested first.
TEST_F(DayCloseTest, CloseRefusals) {
  sell({cash(10000)}, 10);
  const DayClosePreview p = preview();
  // No earlier close exists, so the opening cash is 0 and the drawer is expected to hold exactly
  // net, here 10000. Counting net therefore needs no note.
  const domain::Paise net = p.day.cash_net;
  struct Case {
    const char* name;
    CloseDayInput in;
    std::string message;
  };
  const std::string tomorrow = date_in_days(1);
  // The values are CloseDayInput's fields by position: date, opening, counted, kept, note,
  // expected_net, version. In the short row 9850 is counted against 10000, and "ok" is one
  // character under the least note. In the over row a single paisa already asks for one.
  const Case cases[] = {
      {"tomorrow", {tomorrow, 0, net, 0, "", net, {}}, "That day hasn't come yet"},
      {"spaces are no date", {"  ", 0, net, 0, "", net, {}}, "Date is not a valid date"},
      {"opening over the cap", {"", 10'000'000'001, net, 0, "", net, {}}, "Opening cash doesn't look right"},
      {"negative count", {"", 0, -1, 0, "", net, {}}, "Cash counted doesn't look right"},
      {"kept over the cap", {"", 0, net, 10'000'000'001, "", net, {}}, "Cash kept in the drawer doesn't look right"},
      {"kept above counted", {"", 0, net, net + 1, "", net, {}}, "You can't keep more than you counted"},
      {"long note", {"", 0, net, 0, std::string(301, 'n'), net, {}}, "Note is too long (max 300)"},
      {"figures moved", {"", 0, net, 0, "", net - 1, {}},
       "A bill or payment came in while you were counting — check the figures again"},
      {"short without a note", {"", 0, net - 150, 0, "ok", net, {}}, "The drawer is short by ₹1.50 — say why in the note"},
      {"over without a note", {"", 0, net + 1, 0, "", net, {}}, "The drawer is over by ₹0.01 — say why in the note"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal(close_day(app(), cashier_, {c.in})), c.message) << c.name;
  // None of the refusals may leave a row behind.
  EXPECT_EQ(preview().closed, std::nullopt);

  // The cap itself is allowed for all three amounts. The drawer is expected to hold the cap plus
  // 10000, so it is short by 10000, and "big" is just long enough as a note. The cap limits typed
  // amounts, not the expected sum.
  auto capped = close_day(app(), cashier_, {{"", 10'000'000'000, 10'000'000'000, 10'000'000'000, "big", net, {}}});
  EXPECT_TRUE(capped) << refusal(capped);
}

TEST_F(DayCloseTest, ClosingAgainRewritesTheDayAndTheFloatOpensTheNextDay) {
  const std::string yesterday = date_in_days(-1);
  // Nothing was sold yesterday, so the whole 250000 is a difference and the two-character note is
  // too short to explain it.
  auto first = close(yesterday, 250000, 200000, "ok");
  ASSERT_FALSE(first) << "counted ₹2,500 against nothing expected";
  // Zero counted against zero expected is no difference, so the empty note passes.
  first = close(yesterday, 0, 0);
  ASSERT_TRUE(first) << refusal(first);
  EXPECT_FALSE(first->reclosed);

  // The note is long enough here, which leaves the missing version as the only ground for refusal.
  EXPECT_EQ(refusal(close(yesterday, 200000, 200000, "Owner's float")),
            "record was changed by someone else; reload and try again")
      << "closing again needs the version seen";
  auto again = close(yesterday, 200000, 200000, "Owner's float", first->version);
  ASSERT_TRUE(again) << refusal(again);
  EXPECT_TRUE(again->reclosed);
  // The opening stays 0 on the second close, so all 200000 counted is over.
  EXPECT_EQ(again->variance, 200000);
  EXPECT_EQ(again->id, first->id);
  // The row now holds 200000, so the earlier count of 0 survives only in the audit entry.
  EXPECT_EQ(nlohmann::json::parse(last_audit("day.reclose"))["was_counted"], 0);
  // Rewriting the row moved its version on, so the first one is stale and can't overwrite the
  // second close.
  EXPECT_EQ(refusal(close(yesterday, 0, 0, "", first->version)),
            "record was changed by someone else; reload and try again");

  const DayClosePreview today_preview = preview();
  EXPECT_TRUE(today_preview.is_today);
  EXPECT_EQ(today_preview.opening_cash, 200000);
  EXPECT_EQ(today_preview.opening_from, yesterday);
  // The 200000 kept yesterday opens today, and with no sales today nothing is added to it.
  EXPECT_EQ(today_preview.expected_cash, 200000);

  const DayClosePreview closed_day = preview(yesterday);
  EXPECT_FALSE(closed_day.is_today);
  EXPECT_EQ(closed_day.opening_cash, 0) << "a closed day shows its own opening";
  // A closed day names itself as the source of its opening. The 200000 it kept belongs to the
  // following day.
  EXPECT_EQ(closed_day.opening_from, yesterday);
  ASSERT_TRUE(closed_day.closed);
  EXPECT_EQ(closed_day.closed->closed_by, again->closed_by);

  auto list = list_day_closes(app(), cashier_);
  ASSERT_TRUE(list);
  // Closing twice still leaves one row for the date.
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ(list->front(), *again);
}

TEST(DayCloseWire, ACloseByAUserWhoseNameIsGoneIsWrittenWithEveryKeyInOrder) {
  // The amounts agree with each other: 50000 opening + 33500 cash + 3000 collected - 2400 refunded
  // - 1000 paid out is 83100 expected, and 78100 counted is 5000 short. card and closed_by are
  // left unset to show that defaults are written too.
  storage::DayClose d;
  d.id = *storage::parse_row_id("0190f3a4-5b6c-7d8e-9fa0-b1c2d3e4f505");
  d.version = 2;
  d.close_date = "2026-12-17";
  d.opening_cash = 50000;
  d.bills = 3;
  d.sales_total = 69000;
  d.cash = 33500;
  d.upi = 23500;
  d.credit_given = 12000;
  d.collected = 3000;
  d.collected_cash = 3000;
  d.refunded = 2400;
  d.refunded_cash = 2400;
  d.paid_out_cash = 1000;
  d.expected_cash = 83100;
  d.counted_cash = 78100;
  d.variance = -5000;
  d.kept_cash = 40000;
  d.note = "Change given twice";
  d.closed_at = 1765000000000;
  d.reclosed = true;
  std::string out;
  wire::write_result(out, d);
  // Comparing the whole text catches a renamed, missing or reordered key, which comparing parsed
  // JSON could let through.
  EXPECT_EQ(out,
            R"({"id":"0190f3a4-5b6c-7d8e-9fa0-b1c2d3e4f505","version":2,"close_date":"2026-12-17",)"
            R"("opening_cash":50000,"bills":3,"sales_total":69000,"cash":33500,"upi":23500,"card":0,)"
            R"("credit_given":12000,"collected":3000,"collected_cash":3000,"refunded":2400,)"
            R"("refunded_cash":2400,"paid_out_cash":1000,"expected_cash":83100,"counted_cash":78100,)"
            R"("variance":-5000,"kept_cash":40000,"note":"Change given twice","closed_by":"",)"
            R"("closed_at":1765000000000,"reclosed":true})");
}

// The net may be negative when more cash went out than came in: 40000 - 1500 leaves 38500
// expected. An unset closed must appear as null and not be dropped.
TEST(DayCloseWire, APreviewIsAnsweredInItsFixedOrderWithAnOpenDayAsNull) {
  DayClosePreview p;
  p.date = "2026-12-17";
  p.is_today = true;
  p.day.bills = 2;
  p.day.cash_net = -1500;
  p.opening_cash = 40000;
  p.opening_from = "2026-12-16";
  p.expected_cash = 38500;
  std::string out;
  wire::write_result(out, p);
  EXPECT_EQ(out,
            R"({"date":"2026-12-17","is_today":true,"day":{"bills":2,"total":0,"cash":0,"upi":0,"card":0,)"
            R"("credit":0,"returns":0,"refunded":0,"refunded_cash":0,"returned_to_khata":0,"collected":0,)"
            R"("collected_cash":0,"paid_out_cash":0,"cash_net":-1500},"opening_cash":40000,)"
            R"("opening_from":"2026-12-16","expected_cash":38500,"closed":null})");
}

}  // namespace
}  // namespace rv::app
