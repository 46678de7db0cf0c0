/*
 * Checks the row-writing helpers against a real, freshly migrated database. The write cases look
 * at both halves of a write: the business row, read back with plain SQL, and the entries it left
 * in change_log, read back in the order they were written. Refused and failed writes are tested by
 * what they must not leave behind, so several cases count log entries before and after. The last
 * case needs no database and pins down which texts are accepted as row ids.
 */
#include "storage/rows.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "storage/rows_test_support.hpp"

namespace rv::storage {
namespace {

class RowsTest : public testing::MigratedDbTest {
 protected:
  // The base set-up has to come first, since it opens and migrates the database in which the table
  // is created. A fatal assertion inside a called function returns only from that function, so the
  // wrapper is what ends this set-up too. The last four columns may be NULL, which lets a test
  // insert a row with no columns of its own, and the UNIQUE code gives a simple way to make an
  // insert fail.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MigratedDbTest::SetUp());
    // A small business table of our own keeps the cases independent of any store.
    ASSERT_TRUE(db_.exec(
        "CREATE TABLE notes (id TEXT PRIMARY KEY, org_id TEXT NOT NULL, branch_id TEXT NOT NULL,"
        " device_id TEXT NOT NULL, created_at INTEGER NOT NULL, created_by TEXT,"
        " updated_at INTEGER NOT NULL, version INTEGER NOT NULL DEFAULT 1, deleted_at INTEGER,"
        " note TEXT, amount INTEGER, image BLOB, code TEXT UNIQUE) STRICT"));
  }

  struct LogRow {
    std::string device_id, entity, entity_id, op, payload;
    bool synced_null;
  };
  // The entries come in seq order, so index 0 is the first logged write of the test and log[1] the
  // second. SQL tests synced_at for NULL and hands the answer over as 1 or 0.
  std::vector<LogRow> change_log() {
    std::vector<LogRow> rows;
    auto stmt = db_.prepare(
        "SELECT device_id, entity, entity_id, op, payload, synced_at IS NULL FROM change_log "
        "ORDER BY seq");
    while (*stmt->step()) {
      rows.push_back({stmt->text(0), stmt->text(1), stmt->text(2), stmt->text(3), stmt->text(4),
                      stmt->int64(5) == 1});
    }
    return rows;
  }
  // Has no deleted_at condition, so it reads the version of a soft-deleted row as well. The id
  // must exist, because the result is dereferenced unchecked.
  std::int64_t version(const RowId& id) {
    return *db_.query_int("SELECT version FROM notes WHERE id = ?1", id.text());
  }

  // An identity with nobody signed in. Tests that need a user change a copy of it.
  InstallIdentity system_ = new_install_identity("org-1", "branch-1", "device-1");
};

TEST_F(RowsTest, InsertFillsScaleReadyColumnsAndLogsTheCallersColumns) {
  RowId id = new_row_id();
  ASSERT_TRUE(insert_row(db_, "notes", system_, id, {{"note", "x"}, {"amount", 1500}}));
  // The timestamps are compared inside SQL and come back as 1 for true, so the test need not know
  // what the clock said.
  auto row = db_.query_row(
      "SELECT org_id, branch_id, device_id, created_at = updated_at, created_by IS NULL, "
      "version, deleted_at IS NULL FROM notes WHERE id = ?1",
      id.text());
  ASSERT_TRUE(row && *row);
  auto& r = **row;
  EXPECT_EQ(r.text(0), "org-1");
  EXPECT_EQ(r.text(1), "branch-1");
  EXPECT_EQ(r.text(2), "device-1");
  EXPECT_EQ(r.int64(3), 1);
  EXPECT_EQ(r.int64(4), 1) << "no user: created_by is NULL";
  EXPECT_EQ(r.int64(5), 1);
  EXPECT_EQ(r.int64(6), 1);
  auto log = change_log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].device_id, "device-1");
  EXPECT_EQ(log[0].entity, "notes");
  EXPECT_EQ(log[0].entity_id, id.text());
  EXPECT_EQ(log[0].op, "insert");
  // The keys are sorted, so amount comes first although note was passed first. The scale-ready
  // columns are not part of the payload.
  EXPECT_EQ(log[0].payload, R"({"amount":1500,"note":"x"})");
  EXPECT_TRUE(log[0].synced_null);
}

TEST_F(RowsTest, InsertAtTheCallersTimeStampsTheRowWithIt) {
  // A row that repeats its creation time in a column of its own (an order's status time) must
  // carry one reading of the clock, not two a millisecond apart.
  RowId id = new_row_id();
  // The same instant goes in as the row's time and as amount, so the count below is 1 only if both
  // created_at and updated_at took it unchanged.
  ASSERT_TRUE(insert_row_at(db_, "notes", system_, id, 1'700'000'000'123, {{"amount", 1'700'000'000'123}}));
  EXPECT_EQ(*db_.query_int("SELECT count(*) FROM notes WHERE created_at = amount AND updated_at = amount"), 1);
}

TEST_F(RowsTest, InsertRecordsTheSignedInUser) {
  InstallIdentity actor = system_;
  actor.created_by = new_row_id();
  RowId id = new_row_id();
  ASSERT_TRUE(insert_row(db_, "notes", actor, id, {}));
  auto row = db_.query_row("SELECT created_by FROM notes WHERE id = ?1", id.text());
  EXPECT_EQ((*row)->text(0), actor.created_by->text());
  // The user goes into the row but not into the payload, which stays empty because the caller
  // listed no columns.
  EXPECT_EQ(change_log()[0].payload, "{}");
}

TEST_F(RowsTest, PayloadValues) {
  const std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G'};
  struct Case {
    const char* name;
    Columns columns;
    std::string payload;
  };
  // Byte order puts "B" (0x42) before "a" (0x61). An empty optional gives the same null as
  // nullptr, and the three UTF-8 bytes in the escaping case pass through as they are, while the
  // quote, backslash and newline around them are escaped.
  const Case cases[] = {
      {"sorted by name", {{"b", 1}, {"a", 2}, {"B", 3}}, R"({"B":3,"a":2,"b":1})"},
      {"later pair wins", {{"a", 1}, {"a", 2}}, R"({"a":2})"},
      {"null", {{"a", nullptr}, {"b", std::optional<int>{}}}, R"({"a":null,"b":null})"},
      {"blob never copied", {{"signature_png", png}}, R"({"signature_png":"<blob>"})"},
      {"NaN and infinity", {{"a", std::nan("")}, {"b", std::numeric_limits<double>::infinity()}},
       R"({"a":null,"b":null})"},
      {"real shortest form", {{"a", 0.1}, {"b", 2.5}}, R"({"a":0.1,"b":2.5})"},
      {"int64 exact", {{"a", std::numeric_limits<std::int64_t>::min()}},
       R"({"a":-9223372036854775808})"},
      {"text escaping, UTF-8 kept", {{"a", "q\"\\\n\xe2\x82\xb9"}}, "{\"a\":\"q\\\"\\\\\\n\xe2\x82\xb9\"}"},
      {"bool as integer", {{"a", true}}, R"({"a":1})"},
  };
  for (const auto& c : cases) {
    auto payload = change_payload(c.columns);
    ASSERT_TRUE(payload) << c.name;
    EXPECT_EQ(*payload, c.payload) << c.name;
  }
}

TEST_F(RowsTest, UpdateRaisesVersionAndLogsOnlyTheUpdatedColumns) {
  RowId id = new_row_id();
  ASSERT_TRUE(insert_row(db_, "notes", system_, id, {{"note", "x"}, {"amount", 1}}));
  ASSERT_TRUE(update_row(db_, "notes", system_, id, 1, {{"amount", 2}}));
  EXPECT_EQ(version(id), 2);
  // An update that lists no columns still counts as a write: the version goes from 2 to 3 and an
  // entry with payload "{}" is logged. Without an expected version the current one is not checked.
  ASSERT_TRUE(update_row(db_, "notes", system_, id, std::nullopt, {}));
  EXPECT_EQ(version(id), 3);
  ASSERT_TRUE(update_row(db_, "notes", system_, id, 3,
                         {{"image", std::vector<std::uint8_t>{1, 2}}}));
  auto row = db_.query_row("SELECT note, amount FROM notes WHERE id = ?1", id.text());
  EXPECT_EQ((*row)->text(0), "x");
  EXPECT_EQ((*row)->int64(1), 2);
  auto log = change_log();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[1].op, "update");
  EXPECT_EQ(log[1].payload, R"({"amount":2})");
  EXPECT_EQ(log[2].payload, "{}");
  EXPECT_EQ(log[3].payload, R"({"image":"<blob>"})");
}

TEST_F(RowsTest, UpdateRefusals) {
  RowId live = new_row_id();
  RowId gone = new_row_id();
  ASSERT_TRUE(insert_row(db_, "notes", system_, live, {}));
  ASSERT_TRUE(update_row(db_, "notes", system_, live, 1, {}));
  ASSERT_TRUE(update_row(db_, "notes", system_, live, 2, {}));
  ASSERT_TRUE(update_row(db_, "notes", system_, live, 3, {}));  // now at version 4
  ASSERT_TRUE(insert_row(db_, "notes", system_, gone, {}));
  ASSERT_TRUE(soft_delete(db_, "notes", system_, gone));
  // Six entries at this point: one insert and three updates for the live row, one insert and one
  // delete for the other.
  const std::size_t logged = change_log().size();

  struct Case {
    const char* name;
    RowId id;
    std::optional<std::int64_t> version;
    StorageErrorKind kind;
  };
  // The deleted row stands at version 2, the very version asked for, so its refusal can come only
  // from the deletion. The live row stands at 4, so expecting 3 is a conflict.
  const Case cases[] = {
      {"stale version", live, 3, StorageErrorKind::Conflict},
      {"soft-deleted row", gone, 2, StorageErrorKind::NotFound},
      {"missing id without version", new_row_id(), std::nullopt, StorageErrorKind::NotFound},
  };
  for (const auto& c : cases) {
    auto result = update_row(db_, "notes", system_, c.id, c.version, {{"note", "y"}});
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().kind, c.kind) << c.name;
    if (c.kind == StorageErrorKind::NotFound) {
      EXPECT_EQ(describe_storage_error(result.error()), "not found: notes") << c.name;
    }
  }
  EXPECT_EQ(version(live), 4);
  EXPECT_EQ(change_log().size(), logged) << "refused writes leave no change-log row";
}

TEST_F(RowsTest, SoftDeleteMarksTheRowOnce) {
  RowId id = new_row_id();
  ASSERT_TRUE(insert_row(db_, "notes", system_, id, {{"note", "x"}}));
  ASSERT_TRUE(soft_delete(db_, "notes", system_, id));
  auto row = db_.query_row("SELECT deleted_at = updated_at, version FROM notes WHERE id = ?1",
                           id.text());
  EXPECT_EQ((*row)->int64(0), 1);
  EXPECT_EQ((*row)->int64(1), 2);
  auto log = change_log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1].op, "delete");
  EXPECT_EQ(log[1].payload, "{}");

  // The first delete set deleted_at, so no live row is left for the second, which fails instead of
  // raising the version again.
  auto again = soft_delete(db_, "notes", system_, id);
  ASSERT_FALSE(again);
  EXPECT_EQ(describe_storage_error(again.error()), "not found: notes");
}

TEST_F(RowsTest, FailedStatementWritesNoChangeLogAndRollsBackWithTheCaller) {
  // Written outside the transaction below, so this row and its log entry survive the rollback.
  ASSERT_TRUE(insert_row(db_, "notes", system_, new_row_id(), {{"code", "A"}}));
  {
    // The transaction is not committed, so leaving the block undoes it.
    auto tx = Transaction::begin(db_);
    ASSERT_TRUE(tx);
    ASSERT_TRUE(insert_row(db_, "notes", system_, new_row_id(), {{"code", "B"}}));
    auto dup = insert_row(db_, "notes", system_, new_row_id(), {{"code", "A"}});
    ASSERT_FALSE(dup);
    EXPECT_EQ(dup.error().kind, StorageErrorKind::Sqlite);
    EXPECT_TRUE(describe_storage_error(dup.error()).starts_with("database: "));
    // The entries of "A" and "B", as seen inside the open transaction; the failed duplicate added
    // none. After the rollback only that of "A" remains.
    EXPECT_EQ(change_log().size(), 2u);
  }  // rolled back
  EXPECT_EQ(*db_.query_int("SELECT count(*) FROM notes"), 1);
  EXPECT_EQ(change_log().size(), 1u);
}

TEST_F(RowsTest, ExecuteWithParamDeletesWithoutChangeLog) {
  ASSERT_TRUE(db_.execute("INSERT INTO meta(key, value) VALUES ('a', '1'), ('b', '2')"));
  auto changed = execute_with_param(db_, "DELETE FROM meta WHERE key = ?1", "a");
  ASSERT_TRUE(changed);
  EXPECT_EQ(*changed, 1);
  // Nothing left to delete is a success with 0 changed rows, not an error.
  EXPECT_EQ(*execute_with_param(db_, "DELETE FROM meta WHERE key = ?1", "a"), 0);
  EXPECT_TRUE(change_log().empty());
}

TEST(RowIdText, FormsAndVersion) {
  const std::string canonical = "01890a5d-ac96-774b-bcce-b302099a8057";
  const char* accepted[] = {
      "01890a5d-ac96-774b-bcce-b302099a8057",      "01890A5D-AC96-774B-BCCE-B302099A8057",
      "01890a5dac96774bbcceb302099a8057",          "{01890a5d-ac96-774b-bcce-b302099a8057}",
      "urn:uuid:01890a5d-ac96-774b-bcce-b302099a8057",
  };
  for (const char* text : accepted) {
    auto id = parse_row_id(text);
    ASSERT_TRUE(id) << text;
    EXPECT_EQ(id->text(), canonical) << text;
  }
  // In turn: empty, one digit short, the right length with a hyphen out of place, a digit that is
  // not hexadecimal, a brace left open, and underscores for hyphens.
  const char* refused[] = {"", "01890a5d-ac96-774b-bcce-b302099a805",
                           "01890a5dac96-774b-bcce-b302099a8057-", "g1890a5d-ac96-774b-bcce-b302099a8057",
                           "{01890a5d-ac96-774b-bcce-b302099a8057", "01890a5d_ac96_774b_bcce_b302099a8057"};
  for (const char* text : refused) EXPECT_FALSE(parse_row_id(text)) << text;

  RowId a = new_row_id();
  RowId b = new_row_id();
  EXPECT_NE(a, b);
  const std::string t = a.text();
  ASSERT_EQ(t.size(), 36u);
  // Groups of 8 and 4 digits with their hyphens take up indexes 0 to 13, so index 14 opens the
  // third group, which holds the version. Index 19 opens the fourth, whose top two bits are 10 and
  // so allow only 8, 9, a or b.
  EXPECT_EQ(t[14], '7') << "version 7";
  EXPECT_NE(std::string("89ab").find(t[19]), std::string::npos) << "RFC 4122 variant";
  EXPECT_EQ(parse_row_id(t), a);
}

}  // namespace
}  // namespace rv::storage
