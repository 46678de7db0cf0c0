/*
 * Exercises the hash chain that makes changes to the audit log detectable. Entries are appended
 * with append_audit, read back as raw rows, and checked with verify_audit_chain, which gives the
 * seq of the first entry that does not fit. Tampering tests drop the append-only triggers inside a
 * transaction, change a row, verify, and roll back before the next change. The last test covers
 * the lookup of a user's newest sign-in, including its SQL form and the index it relies on.
 */
#include "storage/audit.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "storage/rows_test_support.hpp"

namespace rv::storage {
namespace {

class AuditTest : public testing::MigratedDbTest {
 protected:
  struct Entry {
    std::int64_t seq, at;
    std::string id;
    std::optional<std::string> user_id;
    std::string action;
    std::optional<std::string> entity, entity_id;
    std::string detail, prev_hash, hash;
  };
  std::vector<Entry> entries() {
    std::vector<Entry> out;
    // The reads below go by column position, so this list and the order of Entry's fields must
    // change together.
    auto stmt = db_.prepare(
        "SELECT seq, at, id, user_id, action, entity, entity_id, detail, prev_hash, hash "
        "FROM audit_log ORDER BY seq");
    while (*stmt->step()) {
      // The three optional columns keep NULL apart from empty text, a difference the hash does not
      // see because it takes NULL as "".
      out.push_back({stmt->int64(0), stmt->int64(1), stmt->text(2), stmt->opt_text(3),
                     stmt->text(4), stmt->opt_text(5), stmt->opt_text(6), stmt->text(7),
                     stmt->text(8), stmt->text(9)});
    }
    return out;
  }
  // Changes made "outside the system": the append-only triggers are dropped inside a
  // transaction that the caller rolls back.
  void tamper(std::string_view sql) {
    // SQLite rolls back dropped triggers along with row changes. Each tamper needs its undo before
    // the next one, as BEGIN fails inside an open transaction.
    ASSERT_TRUE(db_.exec("BEGIN"));
    ASSERT_TRUE(db_.exec("DROP TRIGGER audit_no_update; DROP TRIGGER audit_no_delete"));
    ASSERT_TRUE(db_.exec(sql)) << sql;
  }
  void undo() { ASSERT_TRUE(db_.exec("ROLLBACK")); }
  // The seq of the first broken entry; -1 when verification itself failed.
  std::optional<std::int64_t> broken() {
    auto result = verify_audit_chain(db_);
    // Three outcomes: empty for a sound chain, a seq for the first bad entry, and -1, which no
    // entry uses, for an error.
    return result ? *result : std::optional<std::int64_t>{-1};
  }
  // Empty when the user never signed in; -1 when the lookup failed, so an error cannot pass for
  // "never".
  std::optional<std::int64_t> last_login(const RowId& id) {
    auto result = last_login_at(db_, id);
    return result ? *result : std::optional<std::int64_t>{-1};
  }

  // Fresh ids without rows in users or sales; the log accepts entries about ids that exist nowhere
  // else.
  RowId user_ = new_row_id();
  RowId bill_ = new_row_id();
};

TEST(AuditHash, FieldOrderSeparatorsAndEncoding) {
  // A fixed digest pins the exact input format. If this value changes, entries already stored
  // would no longer verify. The empty user is how an entry without a user is hashed.
  EXPECT_EQ(audit_entry_hash(kAuditGenesisHash, "01890a5d-ac96-774b-bcce-b302099a8057",
                             1700000000000, "", "auth.login", "users",
                             "01890a5d-ac96-774b-bcce-b302099a8057", "{}"),
            "afc8c90c310900a2b96d50efc61c86d48b1654041574fde1c1e94e820b491d54");
  EXPECT_EQ(audit_entry_hash("abababababababababababababababababababababababababababababababab",
                             "id-1", 42, "user-1", "sales.create", "sales", "s-1",
                             R"({"a":1,"b":"x"})"),
            "2f4cecd766431e2437659796d1ba8c8437f00d645146a32f7e754afeb56bd4c9");
  // Every field is closed by its own zero byte, so moving text across a boundary changes it.
  EXPECT_NE(audit_entry_hash("", "ab", 1, "", "", "", "", ""),
            audit_entry_hash("", "a", 1, "b", "", "", "", ""));
}

TEST_F(AuditTest, EntriesChainFromTheGenesisHash) {
  ASSERT_TRUE(append_audit(db_, user_, "sales.create", AuditEntity{"sales", bill_},
                           nlohmann::json{{"total", 10000}}));
  ASSERT_TRUE(append_audit(db_, std::nullopt, "backup.create", std::nullopt, nlohmann::json::object()));
  auto log = entries();
  ASSERT_EQ(log.size(), 2u);
  // The first entry has no predecessor, so it links to the fixed genesis value; from then on each
  // prev_hash repeats the hash before it.
  EXPECT_EQ(log[0].prev_hash, kAuditGenesisHash);
  EXPECT_EQ(log[1].prev_hash, log[0].hash);
  EXPECT_EQ(log[0].user_id, user_.text());
  EXPECT_EQ(log[0].entity, "sales");
  EXPECT_EQ(log[0].entity_id, bill_.text());
  EXPECT_FALSE(log[1].user_id);
  EXPECT_FALSE(log[1].entity);
  EXPECT_FALSE(log[1].entity_id);
  EXPECT_EQ(log[1].detail, "{}");
  // Recomputed from the stored columns, with "" in place of the NULL user, entity and entity id.
  EXPECT_EQ(log[1].hash, audit_entry_hash(log[1].prev_hash, log[1].id, log[1].at, "",
                                          "backup.create", "", "", "{}"));
  ASSERT_TRUE(parse_row_id(log[0].id));
  EXPECT_NE(log[0].id, log[1].id);
  EXPECT_EQ(broken(), std::optional<std::int64_t>{});
}

TEST_F(AuditTest, DetailIsCompactWithSortedKeys) {
  // Keys go in as b, a, r and must come out sorted, in the nested object too. The exact text
  // matters because the detail is part of the hash.
  nlohmann::json detail = nlohmann::json::object();
  detail["b"] = "x y";
  detail["a"] = nlohmann::json{{"z", 1}, {"c", nullptr}};
  detail["r"] = "\xe2\x82\xb9";
  ASSERT_TRUE(append_audit(db_, user_, "settings.update", std::nullopt, detail));
  EXPECT_EQ(entries()[0].detail, "{\"a\":{\"c\":null,\"z\":1},\"b\":\"x y\",\"r\":\"\xe2\x82\xb9\"}");
}

TEST_F(AuditTest, LogIsAppendOnly) {
  ASSERT_TRUE(append_audit(db_, user_, "auth.login", AuditEntity{"users", user_}, nlohmann::json::object()));
  ASSERT_TRUE(db_.exec("BEGIN"));
  ASSERT_TRUE(db_.execute("INSERT INTO meta(key, value) VALUES ('k', 'v')"));
  // Both statements run in the same transaction, so the first refusal must leave it usable for the
  // second.
  for (const char* sql : {"UPDATE audit_log SET action = 'x'", "DELETE FROM audit_log"}) {
    auto result = db_.exec(sql);
    ASSERT_FALSE(result) << sql;
    EXPECT_NE(describe_storage_error(result.error()).find("audit log is append-only"),
              std::string::npos);
  }
  // ROLLBACK succeeds only while a transaction is open, so this also proves that the triggers
  // refuse their own statement without ending the caller's transaction.
  ASSERT_TRUE(db_.exec("ROLLBACK"));
}

TEST_F(AuditTest, ChangingAnyHashedFieldBreaksThatEntry) {
  ASSERT_TRUE(append_audit(db_, user_, "auth.login", AuditEntity{"users", user_}, nlohmann::json::object()));
  // Entry 2 is the target below. It has a user, an entity and an id, so every column holds text
  // that can be altered, and entry 3 follows it.
  ASSERT_TRUE(append_audit(db_, user_, "sales.create", AuditEntity{"sales", bill_},
                           nlohmann::json{{"bill_no", "A/2526/000001"}}));
  ASSERT_TRUE(append_audit(db_, std::nullopt, "backup.create", std::nullopt, nlohmann::json::object()));
  ASSERT_EQ(broken(), std::optional<std::int64_t>{});

  // Each statement alters one column, with text changes kept to the same length. Putting "x" first
  // always makes a difference because ids and hashes are hexadecimal.
  const char* changes[] = {
      "UPDATE audit_log SET id = 'x' || substr(id, 2) WHERE seq = 2",
      "UPDATE audit_log SET at = at + 1 WHERE seq = 2",
      "UPDATE audit_log SET user_id = 'x' || substr(user_id, 2) WHERE seq = 2",
      "UPDATE audit_log SET action = 'sales.creatf' WHERE seq = 2",
      "UPDATE audit_log SET entity = 'saleS' WHERE seq = 2",
      "UPDATE audit_log SET entity_id = 'x' || substr(entity_id, 2) WHERE seq = 2",
      "UPDATE audit_log SET detail = replace(detail, '000001', '000002') WHERE seq = 2",
      "UPDATE audit_log SET prev_hash = 'x' || substr(prev_hash, 2) WHERE seq = 2",
      "UPDATE audit_log SET hash = 'x' || substr(hash, 2) WHERE seq = 2",
  };
  for (const char* change : changes) {
    tamper(change);
    // Changing the hash of entry 2 also breaks the link from entry 3, but the earlier entry must
    // be the one reported.
    EXPECT_EQ(broken(), std::optional<std::int64_t>{2}) << change;
    undo();
  }
  // A system entry that gains a user is caught as well.
  tamper("UPDATE audit_log SET user_id = 'someone' WHERE seq = 3");
  EXPECT_EQ(broken(), std::optional<std::int64_t>{3});
  undo();
}

TEST_F(AuditTest, RemovedEntriesAreFoundExceptTheLast) {
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(append_audit(db_, user_, "auth.login", AuditEntity{"users", user_}, nlohmann::json::object()));
  }
  // The gap shows at entry 3, whose prev_hash still names the deleted entry.
  tamper("DELETE FROM audit_log WHERE seq = 2");
  EXPECT_EQ(broken(), std::optional<std::int64_t>{3});
  undo();
  // Nothing links to the newest entry, so the shortened chain still verifies. The chain alone
  // cannot reveal a cut at its end.
  tamper("DELETE FROM audit_log WHERE seq = 3");
  EXPECT_EQ(broken(), std::optional<std::int64_t>{});
  undo();
  // Entry 2 is now first, but its prev_hash is not the genesis value.
  tamper("DELETE FROM audit_log WHERE seq = 1");
  EXPECT_EQ(broken(), std::optional<std::int64_t>{2});
  undo();
}

TEST_F(AuditTest, EmptyLogIsSound) { EXPECT_EQ(broken(), std::optional<std::int64_t>{}); }

TEST_F(AuditTest, LastLoginFollowsTheNewestSignInThroughAnIndex) {
  RowId other = new_row_id();
  EXPECT_EQ(last_login(user_), std::optional<std::int64_t>{});
  ASSERT_TRUE(append_audit(db_, user_, "auth.login", AuditEntity{"users", user_}, nlohmann::json::object()));
  ASSERT_TRUE(append_audit(db_, other, "auth.login", AuditEntity{"users", other}, nlohmann::json::object()));
  ASSERT_TRUE(append_audit(db_, user_, "auth.logout", AuditEntity{"users", user_}, nlohmann::json::object()));
  // The logout gets the latest time, 9000, so the answer 1000 for user_ shows that only sign-ins
  // count. This change is committed, and the update trigger stays dropped for the rest of the
  // test.
  ASSERT_TRUE(db_.exec("BEGIN; DROP TRIGGER audit_no_update;"
                       "UPDATE audit_log SET at = 1000 WHERE seq = 1;"
                       "UPDATE audit_log SET at = 5000 WHERE seq = 2;"
                       "UPDATE audit_log SET at = 9000 WHERE seq = 3; COMMIT"));
  EXPECT_EQ(last_login(user_), std::optional<std::int64_t>{1000});
  EXPECT_EQ(last_login(other), std::optional<std::int64_t>{5000});

  // The sub-query for user lists gives the same answer as the plain definition.
  for (const RowId& id : {user_, other, new_row_id()}) {
    ASSERT_TRUE(db_.execute(
        "INSERT INTO users(id, org_id, branch_id, device_id, created_at, updated_at, username, "
        "display_name, role, password_hash) VALUES (?1, 'o', 'b', 'd', 0, 0, ?1, 'n', 'cashier', 'h')",
        id.text()));
  }
  // IS yields 1 when both sides are NULL, where "=" would yield NULL and fail the check for the
  // user without a sign-in.
  auto stmt = db_.prepare(std::string("SELECT ") + std::string(kLastLoginAtSql) +
                          " IS (SELECT max(a.at) FROM audit_log a WHERE a.user_id = users.id "
                          "AND a.action = 'auth.login') FROM users");
  int users = 0;
  while (*stmt->step()) {
    EXPECT_EQ(stmt->int64(0), 1);
    ++users;
  }
  // Without this count the loop would also pass if the query returned no rows.
  EXPECT_EQ(users, 3);

  // A sign-in entry is about the user who made it, so the query can also filter by entity and
  // entity_id, which lets the audit_entity index serve it.
  auto plan = db_.query_row(
      "EXPLAIN QUERY PLAN SELECT max(at) FROM audit_log WHERE entity = 'users' "
      "AND entity_id = ?1 AND user_id = ?1 AND action = 'auth.login'",
      user_.text());
  ASSERT_TRUE(plan && *plan);
  // Column 3 of EXPLAIN QUERY PLAN holds the readable step, which names the index in use.
  EXPECT_NE((*plan)->text(3).find("audit_entity"), std::string::npos) << (*plan)->text(3);
}

}  // namespace
}  // namespace rv::storage
