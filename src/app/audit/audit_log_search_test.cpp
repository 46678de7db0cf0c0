/*
 * Runs the audit search along the path a command takes, against the fixture's real database. The
 * fixture's guarded() turns the token into an actor first, so a refused caller gets the guard's
 * error before the query is examined. The one test follows that order: refusals by the guard, then
 * refusals by the query checks, then a page that succeeds.
 */
#include "app/audit/audit_log_search.hpp"

#include <gtest/gtest.h>

#include "app/auth/auth_test_fixture.hpp"

namespace rv::app {
namespace {

class AuditLogSearch : public testing::AuthTest {
 protected:
  // As the audit_search row runs: its audit_read guard, then the search.
  AppResult<storage::AuditPage> search(std::string_view token, const storage::AuditQuery& query) {
    return guarded(token, Permission::AuditRead,
                   [&](const Actor& a) { return audit_search(app(), a, AuditSearchArgs{query}); });
  }
};

TEST_F(AuditLogSearch, PermissionThenChecksThenOnePage) {
  add_account(testing::AccountSpec("owner").as(domain::Role::Admin).owner());
  add_account(testing::AccountSpec("cash").as(domain::Role::Cashier));
  const std::string admin = sign_in("owner");
  const std::string cashier = sign_in("cash");

  storage::AuditQuery query;
  query.limit = 50;
  EXPECT_EQ(search(cashier, query).error().message,
            "You don't have permission to do this");
  // An unknown token already fails at the session check, so the answer is Unauthenticated and not
  // the permission message.
  EXPECT_EQ(search("nobody", query).error().kind, ErrorKind::Unauthenticated);

  struct Case {
    const char* name;
    storage::AuditQuery query;
    const char* message;
  };
  // Each case breaks one rule of an otherwise valid query and sits just past its edge: 0 against a
  // minimum of 1, a start of 10 against an end of 9.
  storage::AuditQuery zero = query;
  zero.limit = 0;
  storage::AuditQuery reversed = query;
  reversed.from_ms = 10;
  reversed.to_ms = 9;
  storage::AuditQuery long_text = query;
  long_text.q = std::string(101, 'a');
  const Case cases[] = {
      {"page size", zero, "Page size must be 1-500"},
      {"dates", reversed, "The start date is after the end date"},
      {"text", long_text, "Search text is too long"},
  };
  for (const auto& c : cases) {
    auto page = search(admin, c.query);
    ASSERT_FALSE(page) << c.name;
    EXPECT_EQ(page.error().kind, ErrorKind::Validation) << c.name;
    EXPECT_EQ(page.error().message, c.message) << c.name;
  }

  auto page = search(admin, query);
  ASSERT_TRUE(page) << page.error().message;
  ASSERT_FALSE(page->rows.empty());
  EXPECT_EQ(page->rows.front().action, "auth.login") << "newest first: the cashier's sign-in";
  // The few rows written by the setup fit within the limit of 50, so no further page is reported.
  EXPECT_FALSE(page->has_more);
}

}  // namespace
}  // namespace rv::app
