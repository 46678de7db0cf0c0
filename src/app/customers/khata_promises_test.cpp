/*
 * Follows a promise to pay through its life: what input is refused and in which order, how a new
 * promise replaces the last, when a payment closes it and what clearing leaves behind. Tests save
 * through save_khata_promise_checked and then look in two ways: open_promise asks the store for
 * the promise still waiting for a payment, and live_promises counts the rows not soft-deleted. The
 * two can differ, because a payment closes a promise without deleting its row.
 */
#include "app/customers/khata_promises.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/customers/customer_test_fixture.hpp"
#include "storage/customers/khata_store.hpp"

namespace rv::app {
namespace {

using storage::Customer;
using storage::find_open_promise;
using storage::KhataPromise;
using storage::prepare_open_promise;
using testing::CustomerTest;

class KhataPromiseTest : public CustomerTest {
 protected:
  // Amount 0 and an empty note are both valid, so a test spells out only the fields it is about.
  AppResult<void> promise(const storage::RowId& id, std::string on, domain::Paise amount = 0,
                          std::string note = "") {
    return save_khata_promise_checked(app(), actor_, {id, std::move(on), amount, std::move(note)});
  }
  // Holds the database lock until it returns. A store error fails the test and comes back as no
  // promise.
  std::optional<KhataPromise> open_promise(const storage::RowId& id) {
    auto db = lock_db(app());
    auto stmt = prepare_open_promise(**db);
    EXPECT_TRUE(stmt.has_value());
    auto found = find_open_promise(*stmt, id.text());
    EXPECT_TRUE(found.has_value());
    return found ? *found : std::nullopt;
  }
  // Counts across all customers, so the expected numbers hold only while a test saves promises for
  // a single customer.
  std::int64_t live_promises() {
    return count("SELECT count(*) FROM khata_promises WHERE deleted_at IS NULL");
  }
};

TEST_F(KhataPromiseTest, ChecksTheDateAmountAndNoteBeforeTheCustomer) {
  Customer owes = customer("Owes", "", 1000);
  Customer clear = customer("Clear");
  Customer ahead = customer("Ahead", "", 100);
  // Ahead owed 100, so a correction of -300 leaves a balance of -200 for the paid-in-advance case
  // below.
  ASSERT_TRUE(post_khata_correction(app(), actor_, {ahead.id, -300, "advance"}).has_value());
  struct Case {
    const char* name;
    storage::RowId id;
    std::string on;
    domain::Paise amount;
    std::string note;
    AppError error;
  };
  // Some cases break two rules to pin the order. Yesterday with amount -1 must report the date,
  // and an unknown customer with the date "soon" must also report the date, since the customer is
  // looked up only after the input checks. 367 days is one past the limit, and 10'000'000'001
  // paise is one past the cap.
  const std::vector<Case> cases = {
      {"day first", owes.id, "31-01-2026", 0, "",
       AppError::validation("Promise date is not a valid date")},
      {"no such day", owes.id, "2026-02-30", 0, "",
       AppError::validation("Promise date is not a valid date")},
      {"yesterday, negative amount", owes.id, days_from_today(-1), -1, "",
       AppError::validation("The promise date is in the past")},
      {"a year and two days", owes.id, days_from_today(367), 0, "",
       AppError::validation("The promise date is too far ahead")},
      {"negative amount", owes.id, today_text(), -1, "",
       AppError::validation("Amount can't be negative")},
      {"over the cap", owes.id, today_text(), 10'000'000'001, "",
       AppError::validation("Amount can't be more than ₹10,00,00,000")},
      {"long note", owes.id, today_text(), 0, std::string(201, 'n'),
       AppError::validation("Note is too long (max 200)")},
      {"missing customer, bad date", storage::new_row_id(), "soon", 0, "",
       AppError::validation("Promise date is not a valid date")},
      {"missing customer", storage::new_row_id(), today_text(), 0, "",
       AppError::not_found("customer not found")},
      {"owes nothing", clear.id, today_text(), 0, "",
       AppError::validation("Nothing is due from this customer")},
      {"paid in advance", ahead.id, today_text(), 0, "",
       AppError::validation("Nothing is due from this customer")},
  };
  for (const auto& c : cases) {
    auto saved = promise(c.id, c.on, c.amount, c.note);
    ASSERT_FALSE(saved.has_value()) << c.name;
    EXPECT_EQ(saved.error(), c.error) << c.name;
  }
  EXPECT_EQ(live_promises(), 0);
  // Both ends of the accepted range: today, and 366 days ahead with spaces around it that must be
  // ignored. The second save replaces the first, so the promise read back below is the later one.
  for (const std::string& on : {today_text(), " " + days_from_today(366) + " "}) {
    EXPECT_TRUE(promise(owes.id, on).has_value()) << on;
  }
  auto open = open_promise(owes.id);
  ASSERT_TRUE(open.has_value());
  EXPECT_EQ(open->promised_on, days_from_today(366));
}

TEST_F(KhataPromiseTest, ANewPromiseReplacesTheOldAndAPaymentClosesIt) {
  Customer c = customer("Ravi", "", 1000);
  ASSERT_TRUE(promise(c.id, days_from_today(3), 400, " by   Friday ").has_value());
  // This promise names no amount, and the 400 of the earlier one must not carry over: the open
  // promise shows 0.
  ASSERT_TRUE(promise(c.id, days_from_today(5), 0).has_value());
  EXPECT_EQ(live_promises(), 1);
  EXPECT_EQ(last_audit_detail("khata.promise"),
            R"({"amount":0,"promised_on":")" + days_from_today(5) + R"("})");
  auto open = open_promise(c.id);
  ASSERT_TRUE(open.has_value());
  EXPECT_EQ(open->amount, 0);

  // A payment written in the same millisecond does not close it; a later one does.
  put("khata", {{"customer_id", c.id},
                {"entry_date", today_text()},
                {"kind", "payment"},
                {"amount", -1},
                {"mode", "cash"},
                {"created_at", open->created_at}});
  EXPECT_TRUE(open_promise(c.id).has_value());
  put("khata", {{"customer_id", c.id},
                {"entry_date", today_text()},
                {"kind", "payment"},
                {"amount", -1},
                {"mode", "cash"},
                {"created_at", open->created_at + 1}});
  EXPECT_FALSE(open_promise(c.id).has_value());
  EXPECT_EQ(live_promises(), 1);  // closed, still live until the next save or clear
}

TEST_F(KhataPromiseTest, ClearingSoftDeletesAndAuditsOnlyWhenSomethingWasThere) {
  Customer c = customer("Ravi", "", 1000);
  ASSERT_TRUE(clear_khata_promise(app(), actor_, {c.id}).has_value());
  EXPECT_EQ(audit_count("khata.promise_clear"), 0);
  // The change log is checked as well as the audit, because a clear that finds nothing must not
  // leave a trace of a promise row being changed.
  EXPECT_EQ(count("SELECT count(*) FROM change_log WHERE entity = 'khata_promises'"), 0);

  ASSERT_TRUE(promise(c.id, today_text()).has_value());
  ASSERT_TRUE(clear_khata_promise(app(), actor_, {c.id}).has_value());
  EXPECT_EQ(live_promises(), 0);
  EXPECT_EQ(last_audit_detail("khata.promise_clear"), "{}");

  // The customer is soft-deleted straight in SQL, so the row still exists. Clearing must treat it
  // like a missing customer and not succeed just because there is nothing left to clear.
  sql("UPDATE customers SET deleted_at = 1 WHERE id = ?1", c.id.text());
  auto gone = clear_khata_promise(app(), actor_, {c.id});
  ASSERT_FALSE(gone.has_value());
  EXPECT_EQ(gone.error(), AppError::not_found("customer not found"));
}

}  // namespace
}  // namespace rv::app
