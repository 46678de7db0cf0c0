/*
 * Checks the customer queries of the store directly, without the operations above them: the paged
 * list, the billing counter's search, the single load and the duplicate search. Customers are
 * mostly added through the real save, and then raw rows and updates set up states such as deleted,
 * inactive or billed. The list and the counter are expected to match the same customers but in
 * different orders, the list by name or by balance and the counter by latest visit. One larger
 * test compares the counter's page with a plain reference query over random data.
 */
#include "storage/customers/customer_store.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "app/customers/customer_test_fixture.hpp"
#include "storage/rows_test_support.hpp"

namespace rv::app {
namespace {

using storage::Customer;
using storage::CustomerPage;
using storage::CustomerQuery;
using storage::find_duplicate_customer;
using storage::load_customer;
using storage::query_customer_page;
using storage::search_counter_customers;
using testing::CustomerTest;

class CustomerQueryTest : public CustomerTest {
 protected:
  std::vector<std::string> names(const std::vector<Customer>& rows) {
    std::vector<std::string> out;
    for (const auto& c : rows) out.push_back(c.name);
    return out;
  }
  // Holds the database lock for this call only. A failed query is reported and gives an empty
  // page, so the test goes on to its own comparisons.
  CustomerPage page(CustomerQuery q) {
    auto db = lock_db(app());
    auto p = query_customer_page(**db, q);
    EXPECT_TRUE(p.has_value()) << (p ? "" : storage::describe_storage_error(p.error()));
    return p ? *p : CustomerPage{};
  }
  // A limit of 500 is far above what these tests add, so paging never cuts the result.
  std::vector<std::string> list(std::string q) {
    return names(page({std::move(q), false, 500, 0}).rows);
  }
  std::vector<std::string> counter(std::string q) {
    auto db = lock_db(app());
    auto rows = search_counter_customers(**db, q);
    EXPECT_TRUE(rows.has_value());
    return rows ? names(*rows) : std::vector<std::string>{};
  }
};

TEST_F(CustomerQueryTest, SearchTextChoosesPhonePrefixOrNameContains) {
  customer("Anil Kumar", "9876543210");
  customer("Bina 50% Off", "9876500000");
  customer("C_D Traders", "");
  customer("CxD Stores", "8123456789");
  customer("Dev", "");

  struct Case {
    const char* name;
    std::string q;
    std::vector<std::string> list;
  };
  const std::vector<Case> cases = {
      {"digits are a phone prefix", "98765", {"Anil Kumar", "Bina 50% Off"}},
      {"digits with spaces run together", " 98765 43 ", {"Anil Kumar"}},
      {"a hyphen makes a name search", "98765-43", {}},
      {"name, any ASCII case", "kumar", {"Anil Kumar"}},
      {"underscore is itself", "C_D", {"C_D Traders"}},
      {"percent is itself", "%", {"Bina 50% Off"}},
      {"spaces only: everyone",
       "   ",
       {"Anil Kumar", "Bina 50% Off", "C_D Traders", "CxD Stores", "Dev"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(list(c.q), c.list) << c.name;
    // The billing search matches the same customers, never one without a phone on a phone search.
    auto found = counter(c.q);
    // The counter answers by latest visit and the list by name, so the names are sorted before the
    // two are compared.
    std::ranges::sort(found);
    EXPECT_EQ(found, c.list) << c.name;
  }
}

// The four remaining customers come in the order A, b, c, D, so letter case does not count. A
// limit of 0 acts as 1 and an offset of -5 as 0, and an offset past the end gives no rows but
// still the full total of 4.
TEST_F(CustomerQueryTest, ListPagesClampAndLeaveOutInactiveAndDeleted) {
  for (const char* n : {"b", "A", "c", "D"}) customer(n);
  Customer gone = customer("e");
  Customer off = customer("f");
  sql("UPDATE customers SET deleted_at = 1 WHERE id = ?1", gone.id.text());
  sql("UPDATE customers SET active = 0 WHERE id = ?1", off.id.text());

  EXPECT_EQ(names(page({"", false, 0, 0}).rows), (std::vector<std::string>{"A"}));
  EXPECT_EQ(names(page({"", false, 2, -5}).rows), (std::vector<std::string>{"A", "b"}));
  EXPECT_EQ(names(page({"", false, 2, 3}).rows), (std::vector<std::string>{"D"}));
  CustomerPage past = page({"", false, 1000, 10});
  EXPECT_TRUE(past.rows.empty());
  EXPECT_EQ(past.total, 4);
  EXPECT_TRUE(counter("f").empty());
  EXPECT_EQ(load(off.id).active, false);  // an inactive customer still loads

  auto db = lock_db(app());
  auto missing = load_customer(**db, gone.id);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(map_storage_error(missing.error()), AppError::not_found("customer not found"));
}

// Asha and chandra owe 500 each and Bala 900, which makes 1900 from three customers. Deepa's 100
// less 300 leaves -200, and this credit neither lists her among the dues nor lowers the total.
TEST_F(CustomerQueryTest, DuesFilterOrdersByBalanceAndTotalsIgnoreTheFilter) {
  Customer a = customer("asha", "", 500);
  Customer b = customer("Bala", "", 900);
  Customer c = customer("chandra", "", 500);
  Customer d = customer("Deepa", "", 100);
  khata(d.id, KhataKind::Adjust, -300);  // the shop owes Deepa
  customer("Esha");

  CustomerPage dues = page({"", true, 50, 0});
  EXPECT_EQ(names(dues.rows), (std::vector<std::string>{"Bala", "asha", "chandra"}));
  EXPECT_EQ(dues.total, 3);
  EXPECT_EQ(dues.total_due, 1900);
  EXPECT_EQ(dues.with_dues, 3);
  // The search narrows the rows and total to Esha alone, while the amount due and the number owing
  // still cover the whole shop.
  CustomerPage searched = page({"esha", false, 50, 0});
  EXPECT_EQ(searched.total, 1);
  EXPECT_EQ(searched.total_due, 1900);
  EXPECT_EQ(searched.with_dues, 3);
  EXPECT_EQ(load(a.id).balance, 500);
  EXPECT_EQ(load(d.id).balance, -200);
  EXPECT_EQ(searched.rows.at(0).balance, 0);  // no rows: 0, not null

  // The count of owing customers stays whole on every page, also past the end; an owing
  // customer who is deleted or inactive is neither listed nor counted.
  Customer gone = customer("Farid", "", 700);
  Customer off = customer("Gita", "", 800);
  sql("UPDATE customers SET deleted_at = 1 WHERE id = ?1", gone.id.text());
  sql("UPDATE customers SET active = 0 WHERE id = ?1", off.id.text());
  struct Case {
    std::int64_t limit, offset;
    std::vector<std::string> rows;
  };
  for (const Case& c : {Case{1, 0, {"Bala"}}, Case{2, 1, {"asha", "chandra"}}, Case{5, 3, {}}}) {
    CustomerPage p = page({"", true, c.limit, c.offset});
    EXPECT_EQ(names(p.rows), c.rows) << c.offset;
    EXPECT_EQ(p.total, 3) << c.offset;
  }
  // Three names contain "ha", but Esha owes nothing, so the dues filter leaves asha and chandra.
  EXPECT_EQ(page({"ha", true, 50, 0}).total, 2);
}

TEST_F(CustomerQueryTest, DuesTotalsFollowEveryNewKhataRow) {
  Customer a = customer("asha", "", 500);
  auto totals = [&] {
    auto db = lock_db(app());
    auto p = query_customer_page(**db, {"", false, 1, 0});
    EXPECT_TRUE(p.has_value());
    return p ? std::pair{p->total_due, p->with_dues} : std::pair<std::int64_t, std::int64_t>{};
  };
  EXPECT_EQ(totals(), (std::pair<std::int64_t, std::int64_t>{500, 1}));
  // Asked again with nothing written in between, the totals must stay the same; the rows added
  // below must then show at once.
  EXPECT_EQ(totals(), (std::pair<std::int64_t, std::int64_t>{500, 1}));
  // Takes off exactly what asha owes: 500 less 500 is 0, and a customer at 0 no longer counts as
  // owing.
  khata(a.id, KhataKind::Adjust, -500);
  EXPECT_EQ(totals(), (std::pair<std::int64_t, std::int64_t>{0, 0}));
  Customer b = customer("Bala", "", 250);
  EXPECT_EQ(totals(), (std::pair<std::int64_t, std::int64_t>{250, 1}));
}

TEST_F(CustomerQueryTest, LatestBillCountsPostedBillsButTheCounterOrdersByAnyVisit) {
  Customer old_visit = customer("Old visit");
  Customer cancelled = customer("Cancelled only");
  Customer never = customer("Never billed");
  bill(old_visit.id, "posted", 1000);
  // Dated far in the future, so this cancelled bill is the newest visit and puts its customer
  // first at the counter, though it never counts as the latest bill.
  bill(cancelled.id, "cancelled", 9'000'000'000'000);
  put("khata_reminders", {{"customer_id", never.id}, {"balance", 5}, {"created_at", 77}});

  EXPECT_EQ(load(old_visit.id).last_bill_at, 1000);
  EXPECT_EQ(load(cancelled.id).last_bill_at, std::nullopt);
  EXPECT_EQ(load(never.id).last_reminded_at, 77);
  // Newest visit first; a customer without bills by when they were added (now).
  EXPECT_EQ(counter(""), (std::vector<std::string>{"Cancelled only", "Never billed", "Old visit"}));
}

// Past two thousand matches the counter walks the newest bills instead of looking up every
// match's last visit: the first page must be the same, ties and customers without a bill
// included.
TEST_F(CustomerQueryTest, CounterPageIsTheSameWhenManyCustomersMatch) {
  // The fixed seed gives the same data on every run, so a failure can be repeated.
  std::mt19937 random(50);
  {
    // This block ends before the searches start, which releases the lock that counter and expected
    // each take for themselves. The explicit transaction spares a commit for every inserted row.
    auto db = lock_db(app());
    ASSERT_TRUE((*db)->exec("BEGIN"));
    for (int i = 0; i < 2300; ++i) {
      // Few distinct moments, so that many visits tie; some added after every bill.
      const std::int64_t added = 1000 + static_cast<std::int64_t>(random() % 40) * 100;
      // About one customer in 200 is added at 9000 or later, after the last possible bill at 5590,
      // and gets no bills. Such customers belong at the top of the page, yet a walk over bills
      // alone would not find them.
      const bool late = random() % 200 == 0;
      const storage::RowId id = storage::testing::put_row(
          **db, "customers",
          {{"name", fmt::format("{} {}", i % 7 == 0 ? "Sunita" : "Ram", i)},
           {"phone", fmt::format("98{:08}", random() % 100'000'000)},
           {"created_at", late ? 9000 + static_cast<std::int64_t>(random() % 3) : added},
           {"active", static_cast<std::int64_t>(random() % 30 != 0)},
           {"deleted_at", random() % 40 == 0 ? storage::SqlValue(5) : storage::SqlValue()}});
      // Gives up to three bills each. About one in five is cancelled, which must still count as a
      // visit here.
      for (std::uint32_t bills = random() % 4; bills > 0 && !late; --bills) {
        const char* status = random() % 5 == 0 ? "cancelled" : "posted";
        storage::testing::put_row(**db, "sales",
                                  {{"customer_id", id},
                                   {"status", std::string(status)},
                                   {"created_at", 5000 + static_cast<std::int64_t>(random() % 60) * 10},
                                   {"supply", "intra"}});
      }
    }
    ASSERT_TRUE((*db)->exec("COMMIT"));
  }
  // The reference answer: it looks up each match's last visit, falls back to the date added, and
  // breaks ties by the newest row. That tie rule matters because bills fall on only 60 distinct
  // moments.
  const auto expected = [&](std::string_view condition, const std::string& param) {
    auto db = lock_db(app());
    auto stmt = (*db)->prepare(fmt::format(
        "SELECT c.name FROM customers c WHERE c.deleted_at IS NULL AND c.active = 1 AND {} ORDER BY "
        "coalesce((SELECT max(s.created_at) FROM sales s WHERE s.customer_id = c.id), c.created_at) DESC, "
        "c.rowid DESC LIMIT 30",
        condition));
    stmt->bind(1, param);
    std::vector<std::string> out;
    while (*stmt->step()) out.push_back(stmt->text(0));
    return out;
  };
  // The first half lets an empty search match everyone. The search text is not escaped for LIKE,
  // so the queries below must hold no percent sign or underscore.
  constexpr std::string_view kByName = "(?1 = '' OR c.name LIKE '%' || ?1 || '%')";
  constexpr std::string_view kByPhone = "c.phone LIKE ?1 || '%'";
  // "sunita" matches few enough to look each one up.
  for (const auto& [q, condition] : {std::pair{"", kByName}, {"ram", kByName}, {"a", kByName}, {"9", kByPhone},
                                     {"98", kByPhone}, {"sunita", kByName}}) {
    const auto page = counter(q);
    // A full page of 30 is required first, so that two short or empty results cannot pass as
    // equal.
    EXPECT_EQ(page.size(), 30u) << '"' << q << '"';
    EXPECT_EQ(page, expected(condition, q)) << '"' << q << '"';
  }
}

TEST_F(CustomerQueryTest, DuplicatesMatchNameInAnyAsciiCaseAndTheSamePhone) {
  Customer ravi = customer("Ravi Shah", "9876543210");
  Customer nophone = customer("Meena");
  auto db = lock_db(app());
  // Calls the store through the lock this test already holds and reports a failed search as a test
  // failure, so an empty answer here means that no duplicate was found.
  auto dup = [&](std::string_view name, std::string_view phone, std::optional<storage::RowId> own) {
    auto found = find_duplicate_customer(**db, name, phone, own);
    EXPECT_TRUE(found.has_value());
    return found ? *found : std::nullopt;
  };
  EXPECT_EQ(dup("RAVI shah", "9876543210", std::nullopt), ravi.id);
  EXPECT_EQ(dup("Ravi Shah", "9876543211", std::nullopt), std::nullopt);
  // With Ravi's own id given, his row is skipped and nothing else matches.
  EXPECT_EQ(dup("Ravi Shah", "9876543210", ravi.id), std::nullopt);
  // An empty phone matches a stored empty phone, so customers without one are told apart by name
  // alone.
  EXPECT_EQ(dup("meena", "", std::nullopt), nophone.id);
}

}  // namespace
}  // namespace rv::app
