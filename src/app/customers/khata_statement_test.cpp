/*
 * Runs the account statement against a test database: which dates it accepts, how the balance runs
 * through the different kinds of entry, and when a print is audited. The main test builds one
 * account with six entries and reads it three times, over the whole history, over a middle period
 * and over a reversed one. The expected balances follow from the entries' amounts, so changing one
 * amount shifts the later figures too. The JSON checks pin down field names and order as well as
 * values.
 */
#include "app/customers/khata_statement.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/customers/customer_test_fixture.hpp"
#include "app/customers/customer_wire.hpp"
#include "app/customers/khata_collect.hpp"

namespace rv::app {
namespace {

using storage::Customer;
using testing::CustomerTest;

TEST(StatementDateTest, AcceptsOnlyRealYearMonthDayDates) {
  struct Case {
    const char* text;
    std::optional<std::string> accepted;
  };
  // Blank text passes as an open end and outer spaces are trimmed. 29 February passes for 2024, a
  // leap year, and fails for 2023. The remaining cases are near misses, such as a one-digit month,
  // a leading sign or a trailing time, which a lenient parser might let through and which would
  // then compare wrongly as text.
  const std::vector<Case> cases = {
      {"", ""},
      {"   ", ""},
      {" 2024-02-29\t", "2024-02-29"},
      {"2023-02-29", std::nullopt},
      {"2026-13-01", std::nullopt},
      {"31/01/2026", std::nullopt},
      {"2024-1-05", std::nullopt},
      {"+2024-01-05", std::nullopt},
      {"2024-01-05T00", std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = check_statement_date(c.text, "From");
    if (c.accepted) {
      ASSERT_TRUE(got.has_value()) << c.text;
      EXPECT_EQ(*got, *c.accepted);
    } else {
      ASSERT_FALSE(got.has_value()) << c.text;
      EXPECT_EQ(got.error(), AppError::validation("From is not a date")) << c.text;
    }
  }
}

class KhataStatementTest : public CustomerTest {
 protected:
  KhataStatement statement(const storage::RowId& id, std::string from, std::string to) {
    auto st = khata_statement(app(), actor_, {id, std::move(from), std::move(to)});
    EXPECT_TRUE(st.has_value()) << (st ? "" : st.error().message);
    // A failure is reported by the EXPECT above, and an empty statement is returned so that the
    // caller does not dereference a missing value.
    return st ? *st : KhataStatement{};
  }
};

TEST_F(KhataStatementTest, WalksThePeriodWithReferencesAndRunningBalance) {
  Customer c = customer("Ravi", "9876543210");
  const storage::RowId sale = bill(c.id, "posted", 5, "PH/2425/000007");
  const storage::RowId ret = put(
      "sale_returns", {{"sale_id", sale}, {"return_no", "PHR/2425/000001"}, {"reason", "spoilt"}});
  {
    auto db = lock_db(app());
    // The entries are appended directly, so the test opens its own transaction and commits it. The
    // block then ends, which releases the lock before the collection below runs through the app.
    auto tx = storage::Transaction::begin(**db);
    ASSERT_TRUE(append_khata_entry(**db, actor_,
                                   khata_entry(c.id, "2024-04-01", KhataKind::Opening, 1000)));
    ASSERT_TRUE(append_khata_entry(**db, actor_, khata_sale_entry(c.id, "2024-04-03", 700, sale)));
    ASSERT_TRUE(append_khata_entry(**db, actor_, khata_return_entry(c.id, "2024-04-03", 200, ret)));
    ASSERT_TRUE(
        append_khata_entry(**db, actor_, khata_cancel_entry(c.id, "2024-04-05", 500, sale)));
    // This entry is written under a creator id that has no user row. The statement must still list
    // it, with no name, and must not drop it or fail.
    KhataEntry stranger = khata_entry(c.id, "2024-04-06", KhataKind::Adjust, -100);
    storage::InstallIdentity nobody = actor_.identity;
    nobody.created_by = storage::new_row_id();
    Actor ghost = actor_;
    ghost.identity = nobody;
    ASSERT_TRUE(append_khata_entry(**db, ghost, stranger));
    ASSERT_TRUE(tx->commit());
  }
  // The collection is given no date, and the expected order puts it last, after the entries of
  // April 2024. Its 300 is passed as a positive number and lowers the balance from 900 to 600.
  auto paid = record_khata_collection(
      app(), actor_, {{storage::new_row_id(), c.id, 300, domain::PaymentMode::Cash, "cash"}});
  ASSERT_TRUE(paid.has_value()) << paid.error().message;

  KhataStatement all = statement(c.id, "", "");
  ASSERT_EQ(all.rows.size(), 6u);
  EXPECT_EQ(all.opening, 0);
  EXPECT_EQ(all.closing, 600);
  EXPECT_EQ(all.closing, all.customer.balance);
  // Debits are 1000 + 700 = 1700. Credits are 200 + 500 + 100 + 300 = 1100, and 1700 - 1100 gives
  // the closing 600.
  EXPECT_EQ(all.debits, 1700);
  EXPECT_EQ(all.credits, 1100);
  struct Want {
    KhataKind kind;
    std::string reference;
    std::optional<storage::RowId> sale_id;
    domain::Paise balance;
  };
  // The return shows its own number as the reference but carries the id of the sale it belongs to.
  // The cancellation repeats both the number and the id of the bill.
  const std::vector<Want> want = {
      {KhataKind::Opening, "", std::nullopt, 1000},
      {KhataKind::Sale, "PH/2425/000007", sale, 1700},
      {KhataKind::Return, "PHR/2425/000001", sale, 1500},
      {KhataKind::Cancel, "PH/2425/000007", sale, 1000},
      {KhataKind::Adjust, "", std::nullopt, 900},
      {KhataKind::Payment, paid->receipt_no, std::nullopt, 600},
  };
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(all.rows[i].kind, want[i].kind) << i;
    EXPECT_EQ(all.rows[i].reference, want[i].reference) << i;
    EXPECT_EQ(all.rows[i].sale_id, want[i].sale_id) << i;
    EXPECT_EQ(all.rows[i].balance, want[i].balance) << i;
  }
  EXPECT_EQ(all.rows[0].by_name, "Asha Rao");
  EXPECT_EQ(all.rows[4].by_name, std::nullopt);  // its user row does not exist
  EXPECT_EQ(all.rows[5].mode, domain::PaymentMode::Cash);
  EXPECT_EQ(all.rows[0].mode, std::nullopt);

  // The start date is given with spaces and must come back trimmed. Entries dated on either end
  // belong to the period, so 3 and 5 April are both in. The opening entry of 1 April becomes the
  // 1000 brought forward.
  KhataStatement mid = statement(c.id, " 2024-04-03 ", "2024-04-05");
  EXPECT_EQ(mid.from, "2024-04-03");
  EXPECT_EQ(mid.opening, 1000);
  EXPECT_EQ(mid.rows.size(), 3u);
  EXPECT_EQ(mid.closing, 1000);
  EXPECT_EQ(mid.debits, 700);
  EXPECT_EQ(mid.credits, 700);

  // A start after the end is not refused. No row fits the period, but the opening still sums what
  // came before 4 April: 1000 + 700 - 200 = 1500.
  KhataStatement reversed = statement(c.id, "2024-04-04", "2024-04-02");
  EXPECT_TRUE(reversed.rows.empty());
  EXPECT_EQ(reversed.opening, 1500);
  EXPECT_EQ(reversed.closing, 1500);

  std::string json;
  wire::write_result(json, mid);
  EXPECT_NE(
      json.find(
          R"("from":"2024-04-03","to":"2024-04-05","opening":1000,"rows":[{"date":"2024-04-03",)"),
      std::string::npos)
      << json;
  // The row keeps the sign of its amount, -200, while the statement's credits total is written as
  // a positive 700.
  EXPECT_NE(
      json.find(
          R"("kind":"return","amount":-200,"mode":null,"note":"","reference":"PHR/2425/000001",)"),
      std::string::npos)
      << json;
  EXPECT_NE(json.find(R"(,"closing":1000,"debits":700,"credits":700})"), std::string::npos) << json;
}

TEST_F(KhataStatementTest, RefusesBadDatesAndMissingCustomers) {
  // The customer does not exist either, so getting the date message shows that the dates are
  // checked before the database is asked.
  auto bad_to = khata_statement(app(), actor_, {storage::new_row_id(), "", "2026-02-30"});
  ASSERT_FALSE(bad_to.has_value());
  EXPECT_EQ(bad_to.error(), AppError::validation("To is not a date"));
  auto missing = khata_statement(app(), actor_, {storage::new_row_id(), "", ""});
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), AppError::not_found("customer not found"));
}

TEST_F(KhataStatementTest, APrintIsAuditedOnlyWhenItSucceeds) {
  Customer c = customer("Ravi", "", 400);
  auto bad = build_statement_print(app(), actor_, {c.id, "2026-13-01", ""});
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error(), AppError::validation("From is not a date"));
  // This one passes the date check and fails at the customer, a later step than the bad date
  // above. Neither attempt may leave an audit entry.
  auto missing = build_statement_print(app(), actor_, {storage::new_row_id(), "", ""});
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(audit_count("customers.statement"), 0);

  auto print = build_statement_print(app(), actor_, {c.id, "", ""});
  ASSERT_TRUE(print.has_value()) << print.error().message;
  EXPECT_EQ(print->printed_by, "Asha Rao");
  EXPECT_EQ(print->today, today_text());
  EXPECT_EQ(print->statement.closing, 400);
  // Open ends are logged as empty strings, so the entry has both keys even when no period was
  // chosen.
  EXPECT_EQ(last_audit_detail("customers.statement"), R"({"from":"","to":""})");
  // The same print again adds a second entry; repeated prints are not merged.
  ASSERT_TRUE(build_statement_print(app(), actor_, {c.id, "", ""}).has_value());
  EXPECT_EQ(audit_count("customers.statement"), 2);
  std::string json;
  wire::write_result(json, *print);
  EXPECT_TRUE(json.starts_with(R"({"statement":{"customer":{"id":")")) << json;
  EXPECT_NE(json.find(R"(},"shop":{)"), std::string::npos);
  EXPECT_TRUE(json.ends_with(R"(,"printed_by":"Asha Rao","today":")" + today_text() + R"("})"))
      << json;
}

}  // namespace
}  // namespace rv::app
