// The Sales group on a small shop: three bills over two days (one cancelled), a return on a
// later day, a medicine sold from opening stock without a cost.
#include <gtest/gtest.h>

#include "app/reports/reports_test_fixture.hpp"
#include "app/sales/bill_cancellation.hpp"

namespace rv::app {
namespace {

using testing::rows_text;
using testing::ReportsTest;

// Fixed dates let the expected rows be written out in full. Bills a and b go on the first day, the
// cancelled bill c on the second and the return on the third, so a range can take in one kind
// without the others.
constexpr const char* kDay1 = "2024-05-10";
constexpr const char* kDay2 = "2024-05-11";
constexpr const char* kDay3 = "2024-05-12";

// Each test starts from the same shop, built through the real sale, cancel and return calls and
// then moved to the fixed days. Every expected figure below follows from the amounts in SetUp, so
// changing one there changes several tests.
class SalesReportsTest : public ReportsTest {
 protected:
  void SetUp() override {
    // Runs first, before the helpers and staff members of the base fixture are used.
    ReportsTest::SetUp();
    // ₹10 a tablet, bought at ₹6 a tablet; ₹5 a tablet from opening stock with no cost.
    dolo_ = tablets("Dolo 650", domain::Schedule::None, true, 0);
    // Prices are in paise for a strip of ten: 10000 makes 1000 a tablet, and the cost of 6000
    // makes 600.
    batch(dolo_, "D1", date_in_days(300), 100, 10000, 6000);
    azee_ = tablets("Azee 500", domain::Schedule::H, true, 0);
    // No cost is given, which is what later raises the "Some cost unknown" flag. A tablet sells at
    // 500.
    batch(azee_, "Z1", date_in_days(300), 100, 5000);
    ravi_ = customer("Ravi");

    BillInput a = bill({line(dolo_, 5)}, {cash(5000)});
    a.party.patient_name = "Walk-in Meena";
    bill_a_ = sell(a, cashier_);

    // 10 × 1000 + 4 × 500 = 12000, paid as 2000 in cash and 10000 on khata. The credit is what
    // gives the customer report a balance to show.
    BillInput b = bill({line(dolo_, 10), line(azee_, 4)}, {cash(2000), credit(10000)});
    b.party.customer_id = ravi_;
    b.party.prescriber_name = "Dr Rao";
    b.party.prescriber_reg = "KL-9";
    b.party.patient_name = "Ravi";
    bill_b_ = sell(b, pharmacist_);

    // Sold like any other bill and then cancelled, so the reports meet a bill that once held 2000.
    bill_c_ = sell(bill({line(dolo_, 2)}, {cash(2000)}), cashier_);
    auto cancelled = cancel_bill(app(), admin_, {bill_c_.sale.id, bill_c_.sale.version, "Typed twice"});
    ASSERT_TRUE(cancelled) << refusal(cancelled);

    returned_ = give_back(bill_b_.sale.id, {{0, 3, true}});
    // The dates are rewritten last, when all the documents exist.
    bill_on(bill_a_.sale.id, kDay1);
    bill_on(bill_b_.sale.id, kDay1);
    bill_on(bill_c_.sale.id, kDay2);
    // Needs no WHERE clause because the shop has just one return at this point.
    sql("UPDATE sale_returns SET return_date = ?1", {kDay3});
  }

  storage::RowId dolo_, azee_, ravi_;
  SaleDetail bill_a_, bill_b_, bill_c_;
  storage::SaleReturn returned_;
};

// The cancelled bill keeps its number, date and item count while its money columns fall to zero.
TEST_F(SalesReportsTest, RegisterKeepsTheCancelledBillWithZeroAmounts) {
  auto r = report("sales_register", range(kDay1, kDay3));
  const std::string a = bill_a_.sale.id.text(), b = bill_b_.sale.id.text(), c = bill_c_.sale.id.text();
  EXPECT_EQ(rows_text(r), (std::vector<std::string>{
                              a + "|" + bill_a_.sale.bill_no + "|2024-05-10|Walk-in Meena||1|5000|0|5000|5000|0|",
                              b + "|" + bill_b_.sale.bill_no + "|2024-05-10|Ravi||2|12000|0|12000|2000|10000|",
                              c + "|" + bill_c_.sale.bill_no + "|2024-05-11|||1|0|0|0|0|0|Cancelled"}));
  // Items add up to 1 + 2 + 1 = 4, the cancelled bill's item included, while the amounts come from
  // the two live bills: 5000 + 12000 = 17000. Text, date and id columns stay blank.
  EXPECT_EQ(testing::row_text(r.totals), "~|~|~|~|~|4|17000|0|17000|7000|10000|~");
  EXPECT_EQ(r.link, "bill");
}

// The first day keeps its full 17000 and the return lowers the third day instead. The second day
// gives no row, as its one bill was cancelled.
TEST_F(SalesReportsTest, DailySalesTakeReturnsOnTheirOwnDay) {
  EXPECT_EQ(rows_text(report("sales_by_day", range(kDay1, kDay3))),
            (std::vector<std::string>{"2024-05-10|2|17000|0|0|17000", "2024-05-12|0|0|1|3000|-3000"}));
}

TEST_F(SalesReportsTest, ItemsAndMarginNetTheReturnOnTheBillsDay) {
  // Dolo: 5 + 10 sold, 3 back: 12 tablets worth ₹120, cost 12 × ₹6. Azee: no cost known.
  auto items = report("sales_by_item", range(kDay1, kDay1));
  // The range ends before the return was made, yet the 3 tablets are taken off, because this
  // report follows the date of the bill.
  EXPECT_EQ(rows_text(items),
            (std::vector<std::string>{"Dolo 650|Micro Labs|2|15|3|12000", "Azee 500|Micro Labs|1|4|0|2000"}));
  // Bills total 3 though only two were made: bill b holds both medicines and is counted under
  // each.
  EXPECT_EQ(testing::row_text(items.totals), "~|~|3|19|3|14000");
  // Dolo: 12000 - 7200 = 4800, and 4800 * 10000 / 12000 = 4000. Azee has cost 0, so its margin is
  // its whole sale, 10000.
  EXPECT_EQ(rows_text(report("margin", range(kDay1, kDay1))),
            (std::vector<std::string>{"Dolo 650|12|12000|7200|4800|4000|", "Azee 500|4|2000|0|2000|10000|Some cost unknown"}));
  // These two days hold only the cancelled bill and the return, and neither makes a row by itself.
  EXPECT_TRUE(report("sales_by_item", range(kDay2, kDay3)).rows.empty());
}

TEST_F(SalesReportsTest, CustomersDoctorsAndStaff) {
  // Ravi's khata: 10000 on the bill less 3000 taken off by the return.
  EXPECT_EQ(rows_text(report("sales_by_customer", range(kDay1, kDay3))),
            (std::vector<std::string>{ravi_.text() + "|Ravi|9847000001|1|12000|10000|7000"}));
  // One schedule line: of the two medicines on the bill, only Azee is scheduled.
  EXPECT_EQ(rows_text(report("sales_by_prescriber", range(kDay1, kDay3))),
            (std::vector<std::string>{"Dr Rao|KL-9|1|12000|1"}));
  auto staff = rows_text(report("sales_by_user", range(kDay1, kDay3)));
  ASSERT_EQ(staff.size(), 2u);
  // Only the end of the row is compared, so the test does not depend on the staff names. The
  // higher biller comes first.
  EXPECT_TRUE(staff[0].ends_with("|1|12000|2000|0")) << staff[0];
  EXPECT_TRUE(staff[1].ends_with("|1|5000|5000|1")) << staff[1];
}

// The row starts with the id of the bill, and its last cell is empty because nothing was paid out.
TEST_F(SalesReportsTest, ReturnsRegister) {
  EXPECT_EQ(rows_text(report("returns_register", range(kDay3, kDay3))),
            (std::vector<std::string>{bill_b_.sale.id.text() + "|" + returned_.return_no + "|2024-05-12|" +
                                      bill_b_.sale.bill_no + "|Ravi|Not needed|3000|0|3000|"}));
}

// The two bills also differ in registration number, so the name alone joins them. The row shows
// the name and number of the later bill, and the sums run over both: 12000 + 500, with two
// schedule lines.
TEST_F(SalesReportsTest, PrescriberNamesDifferingInCaseMakeOneRow) {
  BillInput again = bill({line(azee_, 1)}, {cash(500)});
  again.party.prescriber_name = "DR RAO";
  again.party.prescriber_reg = "KL-91";
  again.party.patient_name = "Sita";
  bill_on(sell(again, pharmacist_).sale.id, kDay2);
  EXPECT_EQ(rows_text(report("sales_by_prescriber", range(kDay1, kDay3))),
            (std::vector<std::string>{"DR RAO|KL-91|2|12500|2"}));
}

}  // namespace
}  // namespace rv::app
