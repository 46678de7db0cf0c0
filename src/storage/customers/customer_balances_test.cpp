// The kept customer balances on a real database file: filled from the khata by their migration,
// moved by every row the khata gains, and read through their index of the customers who owe.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/customers/customer_store.hpp"
#include "storage/customers/khata_store.hpp"
#include "storage/reports/money_report_rows.hpp"
#include "storage/rows_test_support.hpp"

namespace rv::storage {
namespace {

RowId add_balance_customer(Db& db, const std::string& name, bool deleted = false) {
  return testing::put_row(db, "customers", {{"name", name}, {"active", 1}, {"deleted_at", deleted ? SqlValue(5) : SqlValue()}});
}

void add_khata_row(Db& db, const RowId& customer, std::string_view kind, std::int64_t amount) {
  testing::put_row(db, "khata", {{"customer_id", customer}, {"kind", std::string(kind)}, {"amount", amount}});
}

// The customers whose kept balance is not the sum of their khata rows, a kept row without
// khata rows or khata rows without a kept row included.
std::int64_t balance_mismatches(Db& db) {
  auto n = db.query_int(
      "SELECT count(*) FROM (SELECT customer_id, sum(amount) AS due FROM khata GROUP BY customer_id) k "
      "FULL JOIN customer_balances b USING (customer_id) WHERE k.due IS NOT b.balance");
  EXPECT_TRUE(n) << (n ? "" : describe_storage_error(n.error()));
  return n.value_or(-1);
}

class CustomerBalancesTest : public testing::MigratedDbTest {};

// Each kind of row the program writes, in turn, on one customer: the kept balance follows the
// khata's sum through a debt, its settling and a credit the shop owes back.
TEST_F(CustomerBalancesTest, EveryKindOfKhataRowMovesTheKeptBalance) {
  const RowId meena = add_balance_customer(db_, "Meena");
  const RowId other = add_balance_customer(db_, "Ravi");
  struct Step {
    const char* kind;
    std::int64_t amount;
    std::int64_t balance;
  };
  const Step steps[] = {
      {"opening", 50000, 50000}, {"sale", 12000, 62000},  {"payment", -20000, 42000},
      {"return", -2000, 40000},  {"cancel", -12000, 28000}, {"adjust", -28000, 0},
      {"adjust", -500, -500},    {"sale", 800, 300},
  };
  for (const Step& step : steps) {
    add_khata_row(db_, meena, step.kind, step.amount);
    EXPECT_EQ(*read_khata_balance(db_, meena), step.balance) << step.kind << " " << step.amount;
    EXPECT_EQ(load_customer(db_, meena)->balance, step.balance) << step.kind << " " << step.amount;
    EXPECT_EQ(balance_mismatches(db_), 0) << step.kind << " " << step.amount;
  }
  EXPECT_EQ(*read_khata_balance(db_, other), 0) << "no khata rows";
  EXPECT_EQ(load_customer(db_, other)->balance, 0);
  EXPECT_EQ(*read_khata_balance(db_, new_row_id()), 0) << "no such customer";
}

// A file with a khata from before the balances were kept gets them filled by the migration.
TEST(CustomerBalancesMigration, FillsTheBalancesFromTheKhata) {
  rv::testing::TempDir dir;
  const auto path = dir.path() / "rivano.db";
  auto opened = open_database(path, testing::kTestDbKey);
  ASSERT_TRUE(opened);
  Db& db = *opened;
  testing::migrate_before(db, 23);

  struct Case {
    const char* name;
    std::vector<std::int64_t> amounts;
    std::int64_t balance;
    bool deleted = false;
  };
  const std::vector<Case> cases = {
      {"Owes", {50000, 12000, -20000}, 42000},
      {"Settled", {30000, -30000}, 0},
      {"Owed by the shop", {10000, -25000}, -15000},
      {"No khata", {}, 0},
      {"Deleted, still owing", {7000}, 7000, true},
  };
  std::vector<RowId> ids;
  for (const Case& c : cases) {
    ids.push_back(add_balance_customer(db, c.name, c.deleted));
    for (std::int64_t amount : c.amounts) add_khata_row(db, ids.back(), amount > 0 ? "sale" : "payment", amount);
  }
  ASSERT_TRUE(run_migrations(db, path, testing::kTestDbKey, dir.path()));
  ASSERT_EQ(*ensure_migrations_table(db), kLatestSchemaVersion);

  EXPECT_EQ(balance_mismatches(db), 0);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(*read_khata_balance(db, ids[i]), cases[i].balance) << cases[i].name;
  }
  // The shop's totals count a deleted customer's dues; the list and the report leave them out.
  auto page = query_customer_page(db, {"", true, 50, 0});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->total_due, 49000);
  EXPECT_EQ(page->with_dues, 2);
  EXPECT_EQ(page->total, 1);
  ASSERT_EQ(page->rows.size(), 1u);
  EXPECT_EQ(page->rows[0].name, "Owes");
  EXPECT_EQ(page->rows[0].balance, 42000);
  auto report = load_khata_dues(db);
  ASSERT_TRUE(report);
  ASSERT_EQ(report->size(), 1u);
  EXPECT_EQ(report->at(0).due, 42000);

  add_khata_row(db, ids[1], "sale", 900);
  EXPECT_EQ(*read_khata_balance(db, ids[1]), 900) << "kept from then on";
  EXPECT_EQ(balance_mismatches(db), 0);
}

int collect_balance_statement(unsigned, void* context, void* stmt, void*) {
  static_cast<std::vector<std::string>*>(context)->push_back(sqlite3_sql(static_cast<sqlite3_stmt*>(stmt)));
  return 0;
}

// The dues totals, the "with dues" page and the dues report read the customers who owe from
// their index, and none of them walks the khata.
TEST_F(CustomerBalancesTest, DuesAreReadFromTheIndexOfThoseWhoOwe) {
  for (int i = 0; i < 6; ++i) {
    const RowId c = add_balance_customer(db_, "Customer " + std::to_string(i));
    add_khata_row(db_, c, "sale", 1000 * (i + 1));
    if (i % 2 == 0) add_khata_row(db_, c, "payment", -1000 * (i + 1));
  }
  std::vector<std::string> ran;
  sqlite3_trace_v2(db_.raw(), SQLITE_TRACE_STMT, collect_balance_statement, &ran);
  auto page = query_customer_page(db_, {"", true, 2, 0});
  auto report = load_khata_dues(db_);
  sqlite3_trace_v2(db_.raw(), 0, nullptr, nullptr);
  ASSERT_TRUE(page && report);
  EXPECT_EQ(page->with_dues, 3);
  EXPECT_EQ(page->total, 3);
  EXPECT_EQ(report->size(), 3u);

  int owing_reads = 0;
  for (const std::string& sql : ran) {
    auto plan = db_.prepare_uncached("EXPLAIN QUERY PLAN " + sql);
    ASSERT_TRUE(plan) << sql;
    std::string details;
    while (*plan->step()) details += plan->text(3) + "; ";
    EXPECT_EQ(details.find("SCAN khata"), std::string::npos) << sql << " -> " << details;
    EXPECT_EQ(details.find("SCAN k "), std::string::npos) << sql << " -> " << details;
    if (details.find("customer_balances_owing") != std::string::npos) ++owing_reads;
  }
  EXPECT_EQ(owing_reads, 3) << "the totals, the page and the report";
}

}  // namespace
}  // namespace rv::storage
