// The bill dates' kept figures on a real database file, and the bills list that reads them:
// the figures follow every change a bill can go through and are filled by their migration; the
// list answers exactly what its bills give, and walks only the bills made in its dates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/migrations.hpp"
#include "storage/rows_test_support.hpp"
#include "storage/sales/sale_list.hpp"

namespace rv::storage {
namespace {

// The dates whose kept figures are not what their bills add up to; a date missing on either side
// included.
std::int64_t day_mismatches(Db& db) {
  auto n = db.query_int(
      "SELECT count(*) FROM (SELECT bill_date, sum(deleted_at IS NULL) AS bills, "
      "sum(deleted_at IS NULL AND status = 'posted') AS posted, "
      "sum(iif(deleted_at IS NULL AND status = 'posted', grand_total, 0)) AS posted_total, "
      "min(created_at) AS first_at, max(created_at) AS last_at FROM sales GROUP BY bill_date) s "
      "FULL JOIN sale_days d USING (bill_date) WHERE s.bills IS NOT d.bills OR s.posted IS NOT d.posted "
      "OR s.posted_total IS NOT d.posted_total OR s.first_at IS NOT d.first_at OR s.last_at IS NOT d.last_at");
  EXPECT_TRUE(n) << (n ? "" : describe_storage_error(n.error()));
  return n.value_or(-1);
}

RowId add_bill(Db& db, const std::string& date, std::int64_t at, std::int64_t total, const std::string& no,
               const std::string& customer = "", const std::optional<RowId>& customer_id = std::nullopt) {
  return testing::put_row(db, "sales",
                          {{"bill_date", date}, {"created_at", at}, {"bill_no", no}, {"supply", "intra"},
                           {"grand_total", total}, {"paid", total}, {"credit", 0}, {"customer_name", customer},
                           {"customer_id", customer_id}});
}

class SaleDaysTest : public testing::MigratedDbTest {};

// Each change a bill can go through, in turn: the kept figures of its dates follow.
TEST_F(SaleDaysTest, TheKeptFiguresFollowEveryChangeOfABill) {
  const RowId first = add_bill(db_, "2026-05-01", 1000, 500, "PH/1");
  const RowId second = add_bill(db_, "2026-05-01", 2000, 700, "PH/2");
  struct Step {
    const char* name;
    std::string sql;
  };
  const Step steps[] = {
      {"cancelled", "UPDATE sales SET status = 'cancelled' WHERE id = '" + second.text() + "'"},
      {"its total changed", "UPDATE sales SET grand_total = 900, paid = 900 WHERE id = '" + first.text() + "'"},
      {"made later", "UPDATE sales SET created_at = 5000 WHERE id = '" + first.text() + "'"},
      {"made earlier again", "UPDATE sales SET created_at = 1500 WHERE id = '" + first.text() + "'"},
      {"moved to another date", "UPDATE sales SET bill_date = '2026-05-02' WHERE id = '" + second.text() + "'"},
      {"soft-deleted", "UPDATE sales SET deleted_at = 9 WHERE id = '" + first.text() + "'"},
      {"the last bill of a date moved away", "UPDATE sales SET bill_date = '2026-05-03' WHERE id = '" + second.text() + "'"},
      {"deleted outright", "DELETE FROM sales WHERE id = '" + first.text() + "'"},
  };
  add_bill(db_, "2026-05-01", 500, 300, "PH/3");
  EXPECT_EQ(day_mismatches(db_), 0) << "a bill made before the others";
  for (const Step& step : steps) {
    ASSERT_TRUE(db_.exec(step.sql)) << step.name;
    EXPECT_EQ(day_mismatches(db_), 0) << step.name;
  }
  EXPECT_EQ(*db_.query_int("SELECT count(*) FROM sale_days WHERE bill_date = '2026-05-02'"), 0)
      << "a date left without bills has no row";
}

// A file with bills from before the figures were kept gets them filled by the migration.
TEST(SaleDaysMigration, FillsTheFiguresFromTheBills) {
  rv::testing::TempDir dir;
  auto opened = open_database(dir.path() / "rivano.db", testing::kTestDbKey);
  ASSERT_TRUE(opened);
  Db& db = *opened;
  testing::migrate_before(db, 25);
  add_bill(db, "2026-05-01", 1000, 500, "PH/1");
  add_bill(db, "2026-05-01", 3000, 700, "PH/2");
  const RowId gone = add_bill(db, "2026-05-02", 2000, 100, "PH/3");
  ASSERT_TRUE(db.execute("UPDATE sales SET status = 'cancelled' WHERE id = ?1", gone.text()));
  ASSERT_TRUE(db.exec(migrations()[24].sql));
  EXPECT_EQ(*db.query_int("SELECT count(*) FROM sale_days"), 2);
  EXPECT_EQ(day_mismatches(db), 0);
}

// The bills list against the filter and order written out in full, with no kept figure: bills
// made after midnight on the day before's date, and a bill made days after its date, so that no
// range can lean on the moment and the date agreeing.
class SaleListTest : public testing::MigratedDbTest {
 protected:
  void SetUp() override {
    testing::MigratedDbTest::SetUp();
    customer_ = put("customers", {{"name", "Meena"}});
    struct Bill {
      const char* date;
      std::int64_t at;
      std::int64_t total;
      const char* customer;
      bool cancelled = false;
      bool mine = false;
    };
    const Bill bills[] = {
        {"2026-05-01", 100, 1000, "Ravi"},          {"2026-05-01", 200, 2000, "Meena", false, true},
        {"2026-05-01", 900, 3000, "Ravi", true},    {"2026-05-02", 800, 4000, "Asha"},
        {"2026-05-02", 1000, 5000, "50% Ravi"},      {"2026-05-03", 1100, 6000, "Meena", false, true},
        {"2026-05-01", 1200, 7000, "Late Ravi"},     {"2026-05-03", 1200, 8000, "Same moment"},
        {"2026-05-05", 1300, 9000, "Ravi_K", true},
    };
    int n = 0;
    for (const Bill& b : bills) {
      const RowId id = add_bill(db_, b.date, b.at, b.total, "PH/" + std::to_string(++n), b.customer,
                                b.mine ? std::optional(customer_) : std::nullopt);
      if (b.cancelled) {
        ASSERT_TRUE(db_.execute("UPDATE sales SET status = 'cancelled' WHERE id = ?1", id.text()));
      }
    }
  }

  // The Part's page and count, as plain SQL over every bill.
  SaleListPage expected(const SaleQuery& q) {
    std::string where = "s.deleted_at IS NULL AND (?1 = '' OR s.bill_date >= ?1) AND (?2 = '' OR s.bill_date <= ?2) "
                        "AND (?3 = '' OR s.customer_id = ?3) AND (?4 = '' OR s.status = ?4) AND (?5 = '' OR "
                        "s.bill_no LIKE '%' || ?5 || '%' ESCAPE '\\' OR s.customer_name LIKE '%' || ?5 || '%' ESCAPE '\\')";
    const std::string status = !q.status ? "" : *q.status == domain::DocStatus::Posted ? "posted" : "cancelled";
    const std::string customer = q.customer_id ? q.customer_id->text() : "";
    SaleListPage page;
    auto count = db_.query_row("SELECT count(*), coalesce(sum(CASE WHEN s.status = 'posted' THEN s.grand_total END), 0) "
                               "FROM sales s WHERE " + where, q.from, q.to, customer, status, q.q);
    EXPECT_TRUE(count && *count);
    page.total = (*count)->int64(0);
    page.amount = (*count)->int64(1);
    auto rows = db_.prepare("SELECT s.id FROM sales s WHERE " + where +
                            " ORDER BY s.created_at DESC, s.rowid DESC LIMIT ?6 OFFSET ?7");
    EXPECT_TRUE(rows);
    rows->bind_all(q.from, q.to, customer, status, q.q, std::clamp<std::int64_t>(q.limit, 1, 500),
                   std::max<std::int64_t>(q.offset, 0));
    while (*rows->step()) {
      SaleListRow row;
      row.id = *parse_row_id(rows->text(0));
      page.rows.push_back(std::move(row));
    }
    return page;
  }

  RowId customer_;
};

TEST_F(SaleListTest, AnswersWhatItsBillsGiveForEveryFilter) {
  struct Case {
    const char* name;
    SaleQuery query;
  };
  const auto dates = [](const char* from, const char* to) {
    SaleQuery q;
    q.from = from;
    q.to = to;
    q.limit = 3;
    return q;
  };
  std::vector<Case> cases = {
      {"one date", dates("2026-05-01", "2026-05-01")},
      {"from a date", dates("2026-05-02", "")},
      {"up to a date", dates("", "2026-05-02")},
      {"every bill", dates("", "")},
      {"dates without bills", dates("2026-05-04", "2026-05-04")},
      {"after the last bill", dates("2026-05-06", "")},
  };
  cases.push_back({"second page", dates("", "")});
  cases.back().query.offset = 3;
  cases.push_back({"past the end", dates("2026-05-01", "")});
  cases.back().query.offset = 40;
  cases.push_back({"text in a range", dates("2026-05-01", "2026-05-02")});
  cases.back().query.q = "ravi";
  cases.push_back({"a percent sign", dates("", "")});
  cases.back().query.q = "50%";
  cases.push_back({"cancelled", dates("2026-05-01", "")});
  cases.back().query.status = domain::DocStatus::Cancelled;
  cases.push_back({"posted", dates("2026-05-01", "2026-05-03")});
  cases.back().query.status = domain::DocStatus::Posted;
  cases.push_back({"a customer's", dates("2026-05-01", "")});
  cases.back().query.customer_id = customer_;
  for (const Case& c : cases) {
    auto page = query_sale_page(db_, c.query);
    ASSERT_TRUE(page) << c.name;
    const SaleListPage want = expected(c.query);
    EXPECT_EQ(page->total, want.total) << c.name;
    EXPECT_EQ(page->amount, want.amount) << c.name;
    std::vector<std::string> got_ids, want_ids;
    for (const auto& row : page->rows) got_ids.push_back(row.id.text());
    for (const auto& row : want.rows) want_ids.push_back(row.id.text());
    EXPECT_EQ(got_ids, want_ids) << c.name;
  }
}

int collect_statement(unsigned, void* context, void* stmt, void*) {
  static_cast<std::vector<std::string>*>(context)->push_back(sqlite3_sql(static_cast<sqlite3_stmt*>(stmt)));
  return 0;
}

// A range with fewer matches than a page walks only the bills made in its dates, newest first,
// instead of every older bill of the shop; and it is counted from the kept figures.
TEST_F(SaleListTest, ARangeWalksOnlyTheBillsMadeInItsDates) {
  SaleQuery q;
  q.from = "2026-05-05";
  q.limit = 50;
  std::vector<std::string> ran;
  sqlite3_trace_v2(db_.raw(), SQLITE_TRACE_STMT, collect_statement, &ran);
  auto page = query_sale_page(db_, q);
  sqlite3_trace_v2(db_.raw(), 0, nullptr, nullptr);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->total, 1);
  for (const std::string& sql : ran) {
    auto plan = db_.prepare_uncached("EXPLAIN QUERY PLAN " + sql);
    ASSERT_TRUE(plan) << sql;
    std::string details;
    while (*plan->step()) details += plan->text(3) + "; ";
    EXPECT_EQ(details.find("SCAN"), std::string::npos) << sql << " -> " << details;
    EXPECT_FALSE(sql.starts_with("SELECT count(*)")) << "counted from the bills: " << sql;
  }
}

}  // namespace
}  // namespace rv::storage
