/*
 * Runs the bill store against a test database: a bill is posted and read back, cancelled and
 * deleted, and broken in ways the table must refuse. The fixture supplies one medicine and one
 * batch, and its line, bill and post helpers build the rows the tests share. Tests that need a
 * faulty bill start from these valid values and change one thing, so a refusal points at one rule.
 * The last test looks at query plans instead of data.
 */
#include "storage/sales/sale_store.hpp"

#include <gtest/gtest.h>

#include <string>

#include "domain/try.hpp"
#include "storage/medicines/stock_test_support.hpp"

namespace rv::storage {
namespace {

using testing::BatchSpec;

class SaleStoreTest : public testing::StockDbTest {
 protected:
  void SetUp() override {
    // The base fixture goes first, since the two calls after it need its database. The batch
    // prices are the mrp and rate that line() uses.
    StockDbTest::SetUp();
    medicine_ = add_medicine("Dolo 650");
    batch_ = add_batch(medicine_, BatchSpec("B1", "2027-03-31").prices(3000, 2800).units(100));
  }

  // Only units and cost vary. They are what tells the two posted lines apart when they are read
  // back.
  SaleLine line(std::int64_t units, std::optional<domain::Paise> cost) const {
    SaleLine l;
    l.medicine_id = medicine_;
    l.batch_id = batch_;
    l.name = "Dolo 650";
    l.schedule = domain::Schedule::H1;
    l.pack_size = 10;
    l.pack_unit = "strip";
    l.loose_unit = "tablet";
    l.batch_no = "B1";
    l.expiry = "2027-03-31";
    l.units = units;
    l.mrp = 3000;
    l.rate = 2800;
    l.cost = cost;
    l.gst_bp = 1200;
    // The parts add up: taxable 2500 plus 150 and 150 of tax is 2800. The figures stay the same
    // whatever units is, because the store saves them as given.
    l.calc = {2800, 0, 2500, 150, 150, 0, 2800};
    return l;
  }

  // Takes the request id so a test can reuse it on purpose. The bill number is fixed, so two live
  // bills from this helper clash unless one number is changed.
  NewSale bill(const RowId& request) const {
    NewSale s;
    s.request_id = request;
    s.bill_no = "PH/2526/000001";
    s.fy = "2526";
    s.bill_date = "2026-12-16";
    s.party.customer_name = "Asha";
    s.party.prescriber_name = "Dr Rao";
    s.supply = domain::Supply::Intra;
    // Must satisfy the table's rule: 9000 + 520 + 520 is an exact 10040, and a round_off of -40
    // makes the grand total 10000, which paid 6000 and credit 4000 cover.
    s.totals = {10040, 0, 9000, 520, 520, 0, 10040, -40, 10000};
    s.paid = 6000;
    s.credit = 4000;
    s.pharmacist_name = "R. Iyer";
    s.schedule_reason = "old patient";
    return s;
  }

  // Stops at the first write that fails and returns its error. It opens no transaction, so rows
  // written before the failure remain.
  StorageResult<void> post(const RowId& id, const NewSale& s) {
    RV_TRY(insert_sale(db_, identity_, id, s));
    // Written out of order: reads follow position, not insertion.
    RV_TRY(insert_sale_line(db_, identity_, id, 1, line(5, std::nullopt)));
    // The cost differs from the line at position 1, which has none, so one bill covers both a
    // stored cost and a missing one.
    RV_TRY(insert_sale_line(db_, identity_, id, 0, line(10, 2100)));
    RV_TRY(insert_sale_payment(db_, identity_, id, {domain::PaymentMode::Cash, 6000, "drawer 2"}));
    return insert_sale_payment(db_, identity_, id, {domain::PaymentMode::Credit, 4000, ""});
  }

  RowId medicine_;
  RowId batch_;
};

TEST_F(SaleStoreTest, ABillReadsBackAsWritten) {
  const RowId id = new_row_id();
  const RowId request = new_row_id();
  ASSERT_TRUE(post(id, bill(request)));

  auto sale = get_sale(db_, id);
  ASSERT_TRUE(sale) << describe_storage_error(sale.error());
  EXPECT_EQ(sale->bill_no, "PH/2526/000001");
  EXPECT_EQ(sale->status, domain::DocStatus::Posted);
  EXPECT_EQ(sale->party, bill(request).party);
  EXPECT_EQ(sale->totals.exact, 10040) << "exact is grand_total - round_off";
  // Compares every total at once, including exact, which has no column and must come out of the
  // read as 10000 + 40.
  EXPECT_EQ(sale->totals, bill(request).totals);
  EXPECT_EQ(sale->schedule_reason, "old patient");
  EXPECT_EQ(sale->by_name, std::nullopt) << "the stamping user has no users row";
  EXPECT_EQ(sale->cancelled_at, std::nullopt);
  EXPECT_EQ(sale->version, 1);

  auto lines = list_sale_lines(db_, id);
  ASSERT_TRUE(lines);
  ASSERT_EQ(lines->size(), 2u);
  // The line inserted second comes first, because the list is sorted by position.
  EXPECT_EQ((*lines)[0], line(10, 2100));
  EXPECT_EQ((*lines)[1], line(5, std::nullopt)) << "no known cost stays none";

  auto payments = list_sale_payments(db_, id);
  ASSERT_TRUE(payments);
  ASSERT_EQ(payments->size(), 2u);
  EXPECT_EQ((*payments)[0], (SalePayment{domain::PaymentMode::Cash, 6000, "drawer 2"}));
  EXPECT_EQ((*payments)[1].mode, domain::PaymentMode::Credit);

  auto found = find_sale_by_request(db_, request);
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, id);
  EXPECT_EQ(*find_sale_by_request(db_, new_row_id()), std::nullopt);
}

TEST_F(SaleStoreTest, StatusAndDeletion) {
  const RowId id = new_row_id();
  const RowId request = new_row_id();
  ASSERT_TRUE(post(id, bill(request)));

  // Plain SQL sets the status, so this checks how stored text is read and does not depend on
  // mark_sale_cancelled.
  ASSERT_TRUE(db_.execute("UPDATE sales SET status = 'cancelled', cancelled_at = 5 WHERE id = ?1", id.text()));
  EXPECT_EQ(get_sale(db_, id)->status, domain::DocStatus::Cancelled);

  ASSERT_TRUE(soft_delete(db_, kSalesTable, identity_, id));
  auto gone = get_sale(db_, id);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().kind, StorageErrorKind::NotFound);
  EXPECT_EQ(gone.error().text, "bill");
  // The same deleted bill that get_sale has just refused is still found by its request id.
  EXPECT_EQ(*find_sale_by_request(db_, request), id) << "a used request id stays bound";
}

TEST_F(SaleStoreTest, TheTableRulesRefuseABrokenBill) {
  struct Case {
    const char* name;
    // Captures nothing, so the lambdas below fit a plain function pointer. Each spoils one value
    // of an otherwise valid bill.
    void (*spoil)(NewSale&, SaleLine&, SalePayment&);
  };
  const Case cases[] = {
      {"paid + credit short of the total", [](NewSale& s, SaleLine&, SalePayment&) { s.paid -= 1; }},
      {"rate above the MRP", [](NewSale&, SaleLine& l, SalePayment&) { l.rate = l.mrp + 1; }},
      {"no units", [](NewSale&, SaleLine& l, SalePayment&) { l.units = 0; }},
      {"discount above 100%", [](NewSale&, SaleLine& l, SalePayment&) { l.discount_bp = 10001; }},
      {"payment of 0", [](NewSale&, SaleLine&, SalePayment& p) { p.amount = 0; }},
  };
  for (const Case& c : cases) {
    NewSale s = bill(new_row_id());
    SaleLine l = line(10, std::nullopt);
    SalePayment p{domain::PaymentMode::Cash, 6000, ""};
    c.spoil(s, l, p);
    // A case may get its sales row in before the line or payment is refused. Undoing it frees the
    // fixed bill number; otherwise the next case would fail on the duplicate and prove nothing
    // about its own rule.
    ASSERT_TRUE(db_.exec("SAVEPOINT t"));
    const RowId id = new_row_id();
    // The chain stops at the first refusal, so ok is true only if all three rows were accepted.
    bool ok = insert_sale(db_, identity_, id, s) && insert_sale_line(db_, identity_, id, 0, l) &&
              insert_sale_payment(db_, identity_, id, p);
    EXPECT_FALSE(ok) << c.name;
    // ROLLBACK TO undoes the writes but keeps the savepoint open, so RELEASE is needed to close
    // it.
    ASSERT_TRUE(db_.exec("ROLLBACK TO t; RELEASE t"));
  }

  const RowId request = new_row_id();
  ASSERT_TRUE(post(new_row_id(), bill(request)));
  NewSale again = bill(request);
  // A fresh number leaves the request id as the only clash with the first bill.
  again.bill_no = "PH/2526/000002";
  EXPECT_FALSE(insert_sale(db_, identity_, new_row_id(), again)) << "one bill per request";
}

// The reads that run on every save or bill view go through their indexes.
TEST_F(SaleStoreTest, ReadsUseTheirIndexes) {
  const std::string id = new_row_id().text();
  const struct {
    const char* sql;
    const char* index;
  } reads[] = {
      {"SELECT id FROM sales WHERE request_id = ?1", "sales_request"},
      {"SELECT 1 FROM sale_lines WHERE sale_id = ?1 AND deleted_at IS NULL ORDER BY position",
       "sale_lines_sale"},
      // The sales register's item count and the slow movers' last sale read no line row.
      {"SELECT count(*) FROM sale_lines WHERE sale_id = ?1 AND deleted_at IS NULL",
       "COVERING INDEX sale_lines_sale"},
      {"SELECT sale_id FROM sale_lines WHERE medicine_id = ?1", "COVERING INDEX sale_lines_medicine"},
      {"SELECT rowid FROM customers WHERE deleted_at IS NULL AND active = 1 AND created_at >= ?1",
       "customers_created"},
      {"SELECT 1 FROM sale_payments WHERE sale_id = ?1 AND deleted_at IS NULL "
       "ORDER BY created_at, rowid",
       "sale_payments_sale"},
  };
  for (const auto& r : reads) {
    auto plan = db_.prepare(std::string("EXPLAIN QUERY PLAN ") + r.sql);
    ASSERT_TRUE(plan) << r.sql;
    plan->bind_all(id);
    std::string details;
    while (*plan->step()) details += plan->text(3) + "; ";
    // Column 3 of the plan is its readable detail. A bare index name accepts any use of that
    // index, while the COVERING INDEX entries also demand that the table itself is not read.
    EXPECT_NE(details.find(r.index), std::string::npos) << r.sql << " -> " << details;
  }
}

}  // namespace
}  // namespace rv::storage
