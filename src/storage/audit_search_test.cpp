/*
 * Runs the audit screen's search from its pure parts up to the database. Tables of cases cover the
 * query checks, the secret-key rule and the redaction. The AuditSearchTest cases then write
 * entries through append_audit and read them back with query_audit. Expected results name entries
 * by seq, which counts from 1 in the order of the audit calls within a test, so adding or moving a
 * call shifts the numbers after it.
 */
#include "storage/audit_search.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "storage/audit.hpp"
#include "storage/rows_test_support.hpp"

namespace rv::storage {
namespace {

// AuditQuery starts with limit 0, which check_audit_query refuses, so the tests start from this
// query with a page size set and no filter.
AuditQuery page(std::uint32_t limit) {
  AuditQuery q;
  q.limit = limit;
  return q;
}

TEST(AuditQueryChecks, FirstFailingCheckAnswers) {
  // Applies one change to a valid query and returns its message. The checks therefore run while
  // the table is being built, and the loop below only compares.
  auto with = [](auto change) {
    AuditQuery q = page(50);
    change(q);
    return check_audit_query(q);
  };
  // The longest accepted filter value. It is static so that the lambdas in the table can use it
  // without a capture; appending one "a" gives the refused 65 bytes.
  static const std::string max_filter(64, 'a');
  struct Case {
    const char* name;
    std::optional<std::string> message;
  };
  // Limits are tested on both sides: 500 and 501 rows, 300 and 301 actions, 64 and 65 bytes. The
  // 101 spaces show that text is measured before blanks are trimmed.
  const Case cases[] = {
      {"valid", with([](AuditQuery&) {})},
      {"limit 0", with([](AuditQuery& q) { q.limit = 0; })},
      {"limit 501", with([](AuditQuery& q) { q.limit = 501; })},
      {"limit 500", with([](AuditQuery& q) { q.limit = 500; })},
      {"dates reversed", with([](AuditQuery& q) { q.from_ms = 10; q.to_ms = 9; })},
      {"dates equal", with([](AuditQuery& q) { q.from_ms = 10; q.to_ms = 10; })},
      {"q 101 spaces", with([](AuditQuery& q) { q.q = std::string(101, ' '); })},
      {"q 100 characters of two bytes", with([](AuditQuery& q) {
         // Each round adds one character of two bytes, giving 200 bytes but 100 characters. It
         // passes, so the text limit counts characters and not bytes.
         for (int i = 0; i < 100; ++i) q.q += "\xc3\xa4";
       })},
      {"301 actions", with([](AuditQuery& q) { q.actions.assign(301, "a.b"); })},
      {"300 actions", with([](AuditQuery& q) { q.actions.assign(300, "a.b"); })},
      {"empty action", with([](AuditQuery& q) { q.exclude_actions = {""}; })},
      {"65-byte action", with([](AuditQuery& q) { q.actions = {max_filter + "a"}; })},
      {"64-byte action", with([](AuditQuery& q) { q.actions = {max_filter}; })},
      {"empty user", with([](AuditQuery& q) { q.user_id = ""; })},
      {"65-byte user", with([](AuditQuery& q) { q.user_id = max_filter + "a"; })},
      {"order: page size first", with([](AuditQuery& q) { q.limit = 0; q.user_id = ""; })},
      {"order: dates before text", with([](AuditQuery& q) {
         // Both the dates and the text are wrong here; the date message must win because that
         // check comes first.
         q.from_ms = 2; q.to_ms = 1; q.q = std::string(200, 'a');
       })},
  };
  // Paired with the cases by position, so a new case needs its message at the same index.
  const std::optional<std::string> expected[] = {
      std::nullopt, "Page size must be 1-500", "Page size must be 1-500", std::nullopt,
      "The start date is after the end date", std::nullopt, "Search text is too long",
      std::nullopt, "Unknown activity filter", std::nullopt, "Unknown activity filter",
      "Unknown activity filter", std::nullopt, "Unknown staff member", "Unknown staff member",
      "Page size must be 1-500", "The start date is after the end date",
  };
  // Catches a missing message, but not two messages in the wrong order.
  static_assert(std::size(cases) == std::size(expected));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].message, expected[i]) << cases[i].name;
  }
}

TEST(Redaction, SecretKeys) {
  // Words are compared without case, as "Token" and "HASH" show. "newPassword" has no separator to
  // split at and counts because it contains "password".
  const char* secret[] = {"pin",        "new_pin",  "api-key",  "api.key", "Token",  "otp_code",
                          "newPassword", "passphrase_old", "salt", "HASH", "passwd", "x.secret"};
  // Near misses: "apiKey" is not split at its capital, "keys" and "pins" are not the exact words,
  // and "pass_phrase" splits into two harmless halves.
  const char* plain[] = {"apiKey", "keyboard", "keys", "monkey", "pass_phrase", "name", "pins", ""};
  for (const char* key : secret) EXPECT_TRUE(is_secret_key(key)) << key;
  for (const char* key : plain) EXPECT_FALSE(is_secret_key(key)) << key;
}

TEST(Redaction, HidesValuesAtAnyDepth) {
  struct Case {
    std::string_view detail, shown;
  };
  // A secret key hides its whole value, so the object under "token" becomes one mark, while the
  // array under "keys" stays. Valid JSON followed by other text counts as not JSON, and a bare
  // JSON string is shown unchanged.
  const Case cases[] = {
      {R"({"new_pin":"1234","name":"Asha"})", R"({"name":"Asha","new_pin":"[hidden]"})"},
      {R"({"token":{"a":1},"keys":[1,2]})", R"({"keys":[1,2],"token":"[hidden]"})"},
      {R"({"a":{"b":{"password":"x"}}})", R"({"a":{"b":{"password":"[hidden]"}}})"},
      {R"({"list":[{"otp":1},{"ok":2}]})", R"({"list":[{"otp":"[hidden]"},{"ok":2}]})"},
      {R"([{"salt":"s"}])", R"([{"salt":"[hidden]"}])"},
      {R"( {"b" : 1, "a" : 2} )", R"({"a":2,"b":1})"},
      {"not json", "{}"},
      {R"({"a":1} x)", "{}"},
      {"", "{}"},
      {"\"text\"", "\"text\""},
  };
  for (const auto& c : cases) EXPECT_EQ(redact_secrets(c.detail), c.shown) << c.detail;

  // Nesting has a limit: 127 arrays inside each other come back as they were, while 128 are
  // treated like unreadable text and give "{}".
  std::string deep = std::string(127, '[') + std::string(127, ']');
  EXPECT_EQ(redact_secrets(deep), deep);
  std::string too_deep = std::string(128, '[') + std::string(128, ']');
  EXPECT_EQ(redact_secrets(too_deep), "{}");
}

class AuditSearchTest : public testing::MigratedDbTest {
 protected:
  void SetUp() override {
    MigratedDbTest::SetUp();
    asha_ = put("users", {{"display_name", "Asha Rao"}, {"username", "asha"}, {"role", "admin"}});
    // A deleted_at value makes this a removed account, which must still supply names and appear in
    // the staff filter.
    ravi_ = put("users", {{"display_name", "ravi"}, {"username", "ravi.k"}, {"role", "cashier"},
                          {"deleted_at", 5}});
  }

  void audit(std::optional<RowId> user, std::string action,
             std::optional<AuditEntity> entity = std::nullopt,
             nlohmann::json detail = nlohmann::json::object()) {
    // A failed ASSERT in a void helper leaves only the helper, so the test itself carries on with
    // one entry fewer.
    ASSERT_TRUE(append_audit(db_, user, action, entity, detail));
  }
  void set_at(std::int64_t seq, std::int64_t at) {
    // The trigger would refuse the update below. IF EXISTS lets a test call this repeatedly; the
    // trigger stays dropped afterwards, and the changed entry no longer fits its stored hash.
    ASSERT_TRUE(db_.exec("DROP TRIGGER IF EXISTS audit_no_update"));
    ASSERT_TRUE(db_.execute("UPDATE audit_log SET at = ?1 WHERE seq = ?2", at, seq));
  }
  // A failed query is reported as a test failure and gives an empty list, leaving *more as it was.
  std::vector<std::int64_t> seqs(const AuditQuery& query, bool* more = nullptr) {
    auto result = query_audit(db_, query);
    EXPECT_TRUE(result) << (result ? "" : describe_storage_error(result.error()));
    std::vector<std::int64_t> out;
    if (!result) return out;
    for (const auto& row : result->rows) out.push_back(row.seq);
    if (more) *more = result->has_more;
    return out;
  }
  std::vector<std::int64_t> search(std::string q) {
    AuditQuery query = page(50);
    query.q = std::move(q);
    return seqs(query);
  }

  RowId asha_, ravi_;
};

using Seqs = std::vector<std::int64_t>;

TEST_F(AuditSearchTest, PagesNewestFirst) {
  for (int i = 0; i < 5; ++i) audit(asha_, "auth.login");
  bool more = false;
  EXPECT_EQ(seqs(page(2), &more), (Seqs{5, 4}));
  EXPECT_TRUE(more);
  AuditQuery next = page(2);
  // The cursor is the last seq of the previous page and is itself left out: after {5, 4},
  // before_seq 4 gives {3, 2}.
  next.before_seq = 4;
  EXPECT_EQ(seqs(next, &more), (Seqs{3, 2}));
  EXPECT_TRUE(more);
  next.before_seq = 2;
  EXPECT_EQ(seqs(next, &more), (Seqs{1}));
  EXPECT_FALSE(more);
}

TEST_F(AuditSearchTest, FullPageOf500) {
  // One transaction around all the appends avoids a separate commit for each of the 501 entries.
  ASSERT_TRUE(db_.exec("BEGIN"));
  for (int i = 0; i < 501; ++i) audit(std::nullopt, "backup.create");
  ASSERT_TRUE(db_.exec("COMMIT"));
  bool more = false;
  EXPECT_EQ(seqs(page(500), &more).size(), 500u);
  EXPECT_TRUE(more);
  AuditQuery all = page(500);
  // Leaves exactly entries 1 to 500. The page is full yet has_more must be false, so a full page
  // alone does not mean that more follows.
  all.before_seq = 501;
  EXPECT_EQ(seqs(all, &more).size(), 500u);
  EXPECT_FALSE(more);
}

TEST_F(AuditSearchTest, TimeUserAndActionFilters) {
  audit(asha_, "auth.login");       // 1, at 1000
  audit(std::nullopt, "backup.create");  // 2, at 2000
  audit(ravi_, "sales.create");     // 3, at 3000
  audit(asha_, "auth.logout");      // 4, at 4000
  // Gives entry n the time n * 1000, so the bounds below can fall exactly on an entry.
  for (int seq = 1; seq <= 4; ++seq) set_at(seq, seq * 1000);

  struct Case {
    const char* name;
    AuditQuery query;
    Seqs expected;
  };
  auto q = [](auto change) {
    AuditQuery query = page(50);
    change(query);
    return query;
  };
  // The time range is half open: from 2000 keeps entry 2, to 3000 drops entry 3, and 2000 to 2000
  // finds nothing although entry 2 lies there.
  const Case cases[] = {
      {"from inclusive", q([](AuditQuery& x) { x.from_ms = 2000; }), {4, 3, 2}},
      {"to exclusive", q([](AuditQuery& x) { x.to_ms = 3000; }), {2, 1}},
      {"equal bounds find nothing", q([](AuditQuery& x) { x.from_ms = 2000; x.to_ms = 2000; }), {}},
      {"system", q([](AuditQuery& x) { x.user_id = "system"; }), {2}},
      {"one user", q([&](AuditQuery& x) { x.user_id = asha_.text(); }), {4, 1}},
      {"actions", q([](AuditQuery& x) { x.actions = {"auth.login", "sales.create"}; }), {3, 1}},
      {"excluded actions", q([](AuditQuery& x) { x.exclude_actions = {"auth.login", "auth.logout"}; }), {3, 2}},
      {"all together", q([&](AuditQuery& x) {
         // The range admits all four entries, the user leaves 4 and 1, and the excluded login
         // removes 1.
         x.from_ms = 1000; x.to_ms = 5000; x.user_id = asha_.text(); x.exclude_actions = {"auth.login"};
       }), {4}},
  };
  for (const auto& c : cases) EXPECT_EQ(seqs(c.query), c.expected) << c.name;
}

TEST_F(AuditSearchTest, FreeTextMatchesLiterallyWithoutCase) {
  // Entries 1 and 2, like 3 and 4, differ where "%" or "_" would act as a LIKE wildcard. "50%"
  // must find only "50% off", and "a_b" must not find "axb".
  audit(asha_, "sales.create", std::nullopt, {{"note", "50% off"}});  // 1
  audit(asha_, "sales.create", std::nullopt, {{"note", "500 off"}});  // 2
  audit(asha_, "stock.adjust", std::nullopt, {{"batch", "a_b"}});     // 3
  audit(asha_, "stock.adjust", std::nullopt, {{"batch", "axb"}});     // 4
  // In the stored JSON the backslash is doubled; a search for one backslash and "x" still matches
  // its second half.
  audit(ravi_, "auth.login", std::nullopt, {{"path", "c:\\x"}});      // 5
  struct Case {
    const char* q;
    Seqs expected;
  };
  // Text is trimmed first, so blanks alone mean no filter and "  ASHA rao " matches the display
  // name.
  const Case cases[] = {
      {"50%", {1}},
      {"a_b", {3}},
      {"\\x", {5}},
      {"   ", {5, 4, 3, 2, 1}},
      {"  ASHA rao ", {4, 3, 2, 1}},  // the user's display name
      {"Ravi.K", {5}},                 // the username, of a removed account
      {"STOCK.adj", {4, 3}},
  };
  for (const auto& c : cases) EXPECT_EQ(search(c.q), c.expected) << c.q;
}

// Searching for a hidden value must not reveal which entry holds it.
TEST_F(AuditSearchTest, HiddenValuesAreNotSearchable) {
  audit(asha_, "users.password_reset", std::nullopt, {{"temp_password", "Xq93kz"}, {"who", "ravi"}});
  // The value is a number in the stored detail; it must be hidden just like a string.
  audit(asha_, "auth.admin_reset", std::nullopt, {{"otp", 771043}});
  EXPECT_EQ(search("Xq93kz"), Seqs{});
  EXPECT_EQ(search("771043"), Seqs{});
  // Only the value is hidden, so the key name still matches. Seqs{1} is a list holding seq 1, not
  // a list of size 1.
  EXPECT_EQ(search("temp_password"), Seqs{1});
  EXPECT_EQ(search("ravi"), Seqs{1});
  // Only the shown form counts: the mark exists nowhere in the stored text.
  EXPECT_EQ(search("[hidden]"), (Seqs{2, 1}));
  // Spans key, punctuation and mark. The stored number has no quote after the colon, so only the
  // redacted text can match.
  EXPECT_EQ(search("\"otp\":\"[hid"), Seqs{2});
  auto result = query_audit(db_, page(10));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->rows[1].detail, R"({"temp_password":"[hidden]","who":"ravi"})");
}

TEST_F(AuditSearchTest, RowsCarryNamesLabelsAndTheBill) {
  RowId customer = put("customers", {{"name", "Meena Stores"}});
  RowId bill = put("sales", {{"bill_no", "A/2526/000007"}, {"supply", "intra"}});
  RowId close = put("day_closes", {{"close_date", "2025-04-01"}});
  audit(asha_, "customers.create", AuditEntity{"customers", customer});
  audit(asha_, "sales.create", AuditEntity{"sales", bill});
  audit(ravi_, "day.close", AuditEntity{"day_closes", close});
  audit(asha_, "users.remove", AuditEntity{"users", ravi_});
  // The id is new and belongs to no medicine, so the label stays empty and the entry is still
  // listed.
  audit(std::nullopt, "medicines.update", AuditEntity{"medicines", new_row_id()});
  audit(std::nullopt, "export.all", AuditEntity{"exports", new_row_id()});

  auto result = query_audit(db_, page(10));
  ASSERT_TRUE(result);
  ASSERT_EQ(result->rows.size(), 6u);
  const auto& rows = result->rows;
  // Rows come newest first, so rows[5] is the first audit call above and rows[0] the last.
  EXPECT_EQ(rows[5].entity_label, "Meena Stores");
  EXPECT_EQ(rows[5].user_name, "Asha Rao");
  EXPECT_EQ(rows[5].bill_id, std::nullopt);
  EXPECT_EQ(rows[4].entity_label, "A/2526/000007");
  // Set for the entry about a sale; the customer entry above has none.
  EXPECT_EQ(rows[4].bill_id, bill.text());
  EXPECT_EQ(rows[3].entity_label, "Day close 2025-04-01");
  EXPECT_EQ(rows[3].user_name, "ravi") << "removed staff keep their names";
  EXPECT_EQ(rows[2].entity_label, "ravi");
  EXPECT_EQ(rows[1].entity_label, std::nullopt) << "missing row";
  EXPECT_EQ(rows[1].user_name, std::nullopt);
  EXPECT_EQ(rows[0].entity_label, std::nullopt) << "unlabelled entity";
  EXPECT_EQ(rows[0].entity, "exports");
  EXPECT_EQ(rows[0].action, "export.all");
  // Labels are searched too: "meena" appears neither in the action nor in the detail.
  EXPECT_EQ(search("meena"), Seqs{1});
  EXPECT_EQ(search("day close 2025"), Seqs{3});
}

TEST_F(AuditSearchTest, PeopleCurrentFirstThenFormer) {
  // Inactive but not deleted, the other way to count as former besides ravi's deleted_at.
  put("users", {{"display_name", "bina"}, {"username", "bina"}, {"role", "store"}, {"active", 0}});
  put("users", {{"display_name", "Chitra"}, {"username", "chitra"}, {"role", "store"}});
  put("users", {{"display_name", "arun"}, {"username", "arun"}, {"role", "store"}});
  auto people = list_audit_people(db_);
  ASSERT_TRUE(people);
  std::vector<std::pair<std::string, bool>> seen;
  for (const auto& p : *people) seen.emplace_back(p.name, p.former);
  // Within each group names sort without case: by plain bytes "arun" would come after "Chitra".
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{
                      {"arun", false}, {"Asha Rao", false}, {"Chitra", false},
                      {"bina", true}, {"ravi", true}}));
  EXPECT_EQ((*people)[1].user_id, asha_.text());
}

}  // namespace
}  // namespace rv::storage
