// The Money and Purchases groups: takings by mode with collections and refunds, what
// customers and suppliers owe, supplier bills (one cancelled), per supplier and per medicine,
// and debit notes in their three credit states.
#include <gtest/gtest.h>

#include "app/purchases/purchase_cancel.hpp"
#include "app/reports/reports_test_fixture.hpp"
#include "storage/rows_test_support.hpp"

namespace rv::app {
namespace {

using testing::row_text;
using testing::rows_text;
using testing::ReportsTest;

// Adds a way to write table rows directly, for states these tests set up without going through the
// app's own operations.
class MoneyReportsTest : public ReportsTest {
 protected:
  // Returns the id of the new row, so that child rows such as return lines can point to it. The
  // database lock is held until the return.
  storage::RowId put(std::string_view table, const std::map<std::string, storage::SqlValue>& values) {
    auto db = lock_db(app());
    storage::RowId id = storage::testing::put_row(**db, table, values);
    // Foreign key checks are on again once the row is in, so later statements of the test run with
    // them enforced.
    EXPECT_TRUE((*db)->exec("PRAGMA foreign_keys = ON"));
    return id;
  }
};

TEST_F(MoneyReportsTest, TakingsByModeWithCollectionsAndRefunds) {
  const auto dolo = tablets("Dolo 650", domain::Schedule::None, true, 0);
  // The price is for a pack of 10, so one unit sells at 1000: the 10 units below cost 10000 and
  // the 3 units 3000.
  batch(dolo, "D1", date_in_days(300), 100, 10000);
  const auto ravi = customer("Ravi");
  // One bill paid in two modes, 6000 in cash and 4000 on khata. The credit part needs a customer
  // to stand against, so Ravi is set on the bill before it is sold.
  BillInput split = bill({line(dolo, 10)}, {cash(6000), credit(4000)});
  split.party.customer_id = ravi;
  const SaleDetail a = sell(split, cashier_);
  const SaleDetail b = sell(bill({line(dolo, 3)}, {cash(3000)}), cashier_);
  give_back(b.sale.id, {{0, 1, true}});  // ₹10 back in cash
  bill_on(a.sale.id, "2024-06-01");
  bill_on(b.sale.id, "2024-06-01");
  // The return gets a day of its own, so the refund must show under the date of the return and not
  // under that of the bill.
  sql("UPDATE sale_returns SET return_date = '2024-06-03'");
  put("khata", {{"customer_id", ravi}, {"entry_date", "2024-06-02"}, {"kind", "payment"}, {"amount", -1500},
                {"mode", "cash"}});
  // Cash on 1 June is 6000 + 3000 = 9000. The refund of 1000 is not taken off any cash figure; it
  // stands in its own column on 3 June.
  EXPECT_EQ(rows_text(report("payment_mix", range("2024-06-01", "2024-06-30"))),
            (std::vector<std::string>{"2024-06-01|9000|0|0|4000|0|0", "2024-06-02|0|0|0|0|1500|0",
                                      "2024-06-03|0|0|0|0|0|1000"}));

  // Ravi owes 4000 - 1500; a customer who paid it all and a removed one are left out.
  const auto paid_up = customer("Paid Up", 0, 500);
  // Payments are stored as negative amounts: the opening 500 and this -500 come to 0.
  put("khata", {{"customer_id", paid_up}, {"entry_date", "2024-06-02"}, {"kind", "payment"}, {"amount", -500},
                {"mode", "cash"}});
  const auto removed = customer("Gone", 0, 900);
  sql("UPDATE customers SET deleted_at = 1 WHERE id = ?1", {removed.text()});
  const auto owes = customer("Owes", 50000, 7000);
  auto dues = report("khata_dues");
  // Largest due first. "Owes" has an opening balance but no bill or payment, hence the two empty
  // cells.
  EXPECT_EQ(rows_text(dues), (std::vector<std::string>{owes.text() + "|Owes|9847000001|7000|50000|~|~",
                                                       ravi.text() + "|Ravi|9847000001|2500|0|2024-06-01|2024-06-02"}));
  // 7000 + 2500 = 9500. The limit stays empty in the totals though it holds numbers.
  EXPECT_EQ(row_text(dues.totals), "~|~|~|9500|~|~|~");
}

TEST_F(MoneyReportsTest, SupplierBillsReturnsAndDues) {
  const auto dolo = tablets("Dolo 650", domain::Schedule::None, true, 0);
  const auto azee = tablets("Azee 500", domain::Schedule::None, true, 0);
  const storage::Supplier cipla = supplier("Cipla Agencies", "32AAACC1234A1Z5");
  const storage::Supplier only_returns = supplier("Old Agencies");
  // 10 packs at ₹100 + 2 free; 5 packs of Azee at ₹40; GST 0 on both medicines.
  const PurchaseDetail first = buy(cipla.id, {bought(dolo, "D1", 10, 10000, 2), bought(azee, "A1", 5, 4000)});
  const PurchaseDetail second = buy(cipla.id, {bought(dolo, "D2", 1, 10000)});
  auto cancelled = cancel_purchase_checked(app(), admin_, {second.purchase.id, second.purchase.version, "Wrong bill"});
  ASSERT_TRUE(cancelled) << refusal(cancelled);
  // Both bills get one fixed date inside the July range, whatever day the test runs.
  sql("UPDATE purchases SET received_date = '2024-07-05'");

  // No credit_at is set, which makes this note the waiting one.
  const auto waiting = put("purchase_returns", {{"supplier_id", only_returns.id}, {"supplier_name", "Old Agencies"},
                                                {"dn_no", "DN/1"}, {"return_date", "2024-07-06"}, {"reason", "Expired"},
                                                {"total", 3000}, {"supply", "intra"}, {"created_at", 1}});
  put("purchase_return_lines", {{"return_id", waiting}, {"name", "Dolo 650"}, {"pack_size", 1}, {"units", 1}});
  // Credited but without a reference, so the text must end at "Received".
  put("purchase_returns", {{"supplier_id", cipla.id}, {"supplier_name", "Cipla Agencies"}, {"dn_no", "DN/2"},
                           {"return_date", "2024-07-06"}, {"reason", "Damaged"}, {"total", 2000}, {"supply", "intra"},
                           {"created_at", 2}, {"credit_at", 5}});
  put("purchase_returns", {{"supplier_id", cipla.id}, {"supplier_name", "Cipla Agencies"}, {"dn_no", "DN/3"},
                           {"return_date", "2024-07-07"}, {"reason", "Damaged"}, {"total", 1000}, {"supply", "intra"},
                           {"created_at", 3}, {"credit_at", 6}, {"credit_ref", "CN-77"}});

  const auto range_july = range("2024-07-01", "2024-07-31");
  auto reg = rows_text(report("purchase_register", range_july));
  ASSERT_EQ(reg.size(), 2u);
  // 10 × 10000 + 5 × 4000 = 120000; free packs add nothing. Only the end is compared, as the row
  // opens with generated values.
  EXPECT_TRUE(reg[0].ends_with("|Cipla Agencies|32AAACC1234A1Z5|120000|0|120000|")) << reg[0];
  EXPECT_TRUE(reg[1].ends_with("|0|0|0|Cancelled")) << reg[1];
  // The cancelled bill is not counted. Returns of 2000 and 1000 leave 117000 net, and the
  // uncredited return of Old Agencies counts too.
  EXPECT_EQ(rows_text(report("purchase_by_supplier", range_july)),
            (std::vector<std::string>{cipla.id.text() + "|Cipla Agencies|1|120000|0|120000|3000|117000",
                                      only_returns.id.text() + "|Old Agencies|0|0|0|0|3000|-3000"}));
  // Units are (10 + 2) × 10 = 120 and 5 × 10 = 50. The pack on the cancelled bill is absent.
  EXPECT_EQ(rows_text(report("purchase_by_item", range_july)),
            (std::vector<std::string>{"Dolo 650|1|10|2|120|100000", "Azee 500|1|5|0|50|20000"}));
  auto notes = report("debit_notes", range_july);
  std::vector<std::string> credit;
  for (const auto& row : notes.rows) credit.push_back(cell_text(row[1]) + " " + cell_text(row[7]) + " " +
                                                      std::to_string(cell_int(row[5])));
  // DN/1 alone was given a line, so the other two count 0 items.
  EXPECT_EQ(credit, (std::vector<std::string>{"DN/1 Waiting 1", "DN/2 Received 0", "DN/3 Received \u00B7 CN-77 0"}));

  // The cancelled bill took its 10000 off the ledger again; the first bill is still owed (the
  // debit notes above were put in without their ledger rows).
  auto dues = report("supplier_dues");
  ASSERT_EQ(dues.rows.size(), 1u) << row_text(dues.rows.back());
  EXPECT_EQ(cell_text(dues.rows[0][1]), "Cipla Agencies");
  EXPECT_EQ(cell_int(dues.rows[0][3]), 120000);
}

}  // namespace
}  // namespace rv::app
