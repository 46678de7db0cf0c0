/*
 * Checks how a database file is brought up to the newest schema, using real encrypted files in a
 * temporary folder. A typical test builds a file at some older version, closes it, reopens it and
 * runs the upgrade, then looks at the recorded versions, the schema objects and the copies made
 * beforehand. Failures are provoked as well: a killed process, a name clash, a newer schema and a
 * blocked folder. Several expectations hold literal versions and column counts, so they change
 * whenever a migration is added.
 */
#include "storage/migrations.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "storage/connection.hpp"
#include "test_support/temp_dir.hpp"

namespace rv::storage {
namespace {

namespace fs = std::filesystem;

// One key serves the live file and its copies, so opening a copy with it also proves that the copy
// was encrypted under the same key.
constexpr std::array<std::uint8_t, 32> kMigrationsKey = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                               17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29,
                                               30, 31, 32};

// GoogleTest builds a new fixture for each test, so every test starts with its own empty folder
// and no database file.
class MigrationsTest : public ::testing::Test {
 protected:
  fs::path db_path() const { return dir_.path() / "rivano.db"; }
  fs::path copies() const { return dir_.path() / "pre-migration"; }

  // The caller owns the connection. Tests that reopen the file keep the first one in an inner
  // scope, so it is gone before the second is opened.
  Db open() {
    auto db = open_database(db_path(), kMigrationsKey);
    EXPECT_TRUE(db) << (db ? "" : describe_storage_error(db.error()));
    return std::move(*db);
  }

  // The folder passed last is the parent of the copies' folder, not that folder itself.
  StorageResult<void> run(Db& db) { return run_migrations(db, db_path(), kMigrationsKey, dir_.path()); }

  // A file as an older program left it: the migrations up to `version`, recorded.
  static void migrate_up_to(Db& db, std::int64_t version) {
    // Only success is checked here. The call also yields the largest recorded version, which is 0
    // for a new file and no failure. A failed ASSERT leaves this helper alone; the calling test
    // carries on.
    ASSERT_TRUE(ensure_migrations_table(db));
    ASSERT_TRUE(db.exec("BEGIN"));
    for (const Migration& m : migrations()) {
      // Stopping at the first larger version relies on the list being in ascending order.
      if (m.version > version) break;
      ASSERT_TRUE(db.exec(m.sql)) << m.name;
      // The time is written as 0, so rows made here can be told from those of a real run, which
      // have a time above 0.
      ASSERT_TRUE(db.execute("INSERT INTO schema_migrations VALUES (?1, ?2, 0)", m.version,
                             m.name));
    }
    ASSERT_TRUE(db.exec("COMMIT"));
  }

  static std::vector<std::pair<std::int64_t, std::string>> recorded(Db& db) {
    std::vector<std::pair<std::int64_t, std::string>> rows;
    auto stmt = db.prepare("SELECT version, name FROM schema_migrations ORDER BY version");
    while (*stmt->step()) rows.emplace_back(stmt->int64(0), stmt->text(1));
    return rows;
  }

  static bool has_object(Db& db, std::string_view name) {
    // sqlite_master lists tables and indexes alike, so one lookup serves both.
    return *db.query_int("SELECT count(*) FROM sqlite_master WHERE name = ?1", name) > 0;
  }

  std::vector<fs::path> copy_files() const {
    std::vector<fs::path> files;
    // A missing folder counts as no files, which lets a test poll before the first copy is begun.
    // Unfinished files are returned too, whatever their name.
    if (!fs::exists(copies())) return files;
    for (const auto& entry : fs::directory_iterator(copies())) files.push_back(entry.path());
    return files;
  }

  rv::testing::TempDir dir_;
};

TEST_F(MigrationsTest, ListIsTheTwentySixInOrder) {
  const std::array<std::string_view, 26> names = {
      "init",           "medicines",          "imports",    "sales",
      "returns",        "purchases",          "purchase_returns_orders",
      "stock_counts",   "rx_orders_promises", "day_closes", "volume_indexes",
      "medicine_list_index", "stock_indexes", "khata_index", "rx_order_indexes",
      "report_indexes", "medicine_search_indexes", "purchase_line_medicine_index",
      "counter_read_indexes", "supplier_ledger_index", "report_read_indexes",
      "medicine_name_prefix_index", "customer_balances", "live_customer_names", "list_figures",
      "report_scan_indexes"};
  auto list = migrations();
  // Has to stop the test on a mismatch, as the loop below indexes both lists by the same position.
  ASSERT_EQ(list.size(), names.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    // Versions start at 1 without gaps: index 8 holds version 9, rx_orders_promises.
    EXPECT_EQ(list[i].version, static_cast<std::int64_t>(i + 1));
    EXPECT_EQ(list[i].name, names[i]);
    EXPECT_FALSE(list[i].sql.empty());
  }
  EXPECT_EQ(list.back().version, kLatestSchemaVersion);
}

TEST_F(MigrationsTest, NewFileGetsEveryMigrationAndNoCopy) {
  Db db = open();
  ASSERT_TRUE(run(db)) << describe_storage_error(run(db).error());

  auto rows = recorded(db);
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kLatestSchemaVersion));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].first, migrations()[i].version);
    EXPECT_EQ(rows[i].second, migrations()[i].name);
  }
  // The smallest time being above 0 shows that every row was stamped by the run.
  EXPECT_GT(*db.query_int("SELECT min(applied_at) FROM schema_migrations"), 0);
  EXPECT_FALSE(fs::exists(copies()));
  EXPECT_TRUE(check_integrity(db));

  // Up to date: nothing is copied or run again.
  ASSERT_TRUE(run(db));
  EXPECT_EQ(recorded(db).size(), static_cast<std::size_t>(kLatestSchemaVersion));
  EXPECT_FALSE(fs::exists(copies()));
}

TEST_F(MigrationsTest, VersionNineIsCopiedOnceThenGetsTheRest) {
  {
    Db db = open();
    migrate_up_to(db, 9);
    // A marker row, looked for later in the copy to show that data came along and not just the
    // schema.
    ASSERT_TRUE(db.exec("INSERT INTO meta VALUES ('kept', 'yes')"));
  }
  Db db = open();
  ASSERT_TRUE(run(db));
  EXPECT_EQ(*ensure_migrations_table(db), kLatestSchemaVersion);
  // Counts only the steps this run applied: 26 less the 9 recorded with time 0 gives 17.
  EXPECT_EQ(*db.query_int("SELECT count(*) FROM schema_migrations WHERE applied_at > 0"), kLatestSchemaVersion - 9);
  EXPECT_TRUE(has_object(db, "day_closes"));
  EXPECT_EQ(*db.query_int("SELECT count(*) FROM pragma_index_info('sales_customer')"), 4);
  EXPECT_EQ(*db.query_int("SELECT count(*) FROM pragma_index_info('supplier_ledger_supplier')"), 5);
  // The 17 columns are those of the last rebuild; an earlier form under the same name would give
  // another count.
  EXPECT_EQ(*db.query_int("SELECT count(*) FROM pragma_index_info('sale_lines_sale')"), 17);
  EXPECT_EQ(*db.query_int("SELECT count(*) FROM pragma_index_info('sale_payments_sale')"), 4);
  EXPECT_EQ(*db.query_int("SELECT count(*) FROM pragma_index_info('sale_lines_medicine')"), 2);
  EXPECT_TRUE(has_object(db, "customers_created"));
  EXPECT_EQ(*db.query_int("SELECT count(*) FROM pragma_index_info('medicines_name_prefix')"), 4);
  EXPECT_TRUE(has_object(db, "customer_balances_owing"));
  EXPECT_TRUE(has_object(db, "customers_live_name"));
  EXPECT_TRUE(has_object(db, "sale_days"));
  EXPECT_EQ(*db.query_int("SELECT count(*) FROM pragma_index_info('sales_posted_date')"), 10);
  EXPECT_EQ(*db.query_int("SELECT count(*) FROM pragma_index_info('sales_posted_ids')"), 3);

  auto files = copy_files();
  ASSERT_EQ(files.size(), 1u);
  // Named for the newest version, never the version it was taken from.
  const std::string name = files[0].filename().string();
  const std::string prefix = fmt::format("before-v{}-", kLatestSchemaVersion);
  const std::string_view suffix = ".db";
  // Has to stop the test, because the subtraction below would wrap around on a shorter name.
  ASSERT_TRUE(name.starts_with(prefix) && name.ends_with(suffix)) << name;
  // For before-v26-1700.db, 18 characters less 11 and 3 leave the 4 digits 1700.
  const std::string ms = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  EXPECT_TRUE(!ms.empty() && ms.find_first_not_of("0123456789") == std::string::npos) << name;
  // The mask keeps only the permission bits, so the file must be exactly 0600, and the folder
  // below exactly 0700.
  EXPECT_EQ(fs::status(files[0]).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(copies()).permissions() & fs::perms::all, fs::perms::owner_all);

  // The copy is the file as it was, under the live key.
  auto copy = open_database(files[0], kMigrationsKey);
  ASSERT_TRUE(copy);
  // Version 9 here shows that the copy was taken before the first pending migration ran.
  EXPECT_EQ(*ensure_migrations_table(*copy), 9);
  EXPECT_FALSE(has_object(*copy, "day_closes"));
  EXPECT_EQ(*copy->query_int("SELECT count(*) FROM meta WHERE key = 'kept'"), 1);
  EXPECT_EQ(*copy->query_int("SELECT count(*) FROM pragma_index_info('sales_customer')"), 1);
  EXPECT_TRUE(check_integrity(*copy));
}

// A start killed while it writes the copy leaves nothing under a copy's name but a whole copy:
// a cut-short one would open as an empty database, indistinguishable from a good copy.
TEST_F(MigrationsTest, CopyCutShortByAKillNeverBearsACopysName) {
  constexpr std::int64_t kRows = 10'000;
  {
    Db db = open();
    // One version behind is enough to leave a migration pending, and so to make the run take a
    // copy.
    migrate_up_to(db, kLatestSchemaVersion - 1);
    // About 20 MB, so the copy takes long enough to be killed in the middle.
    ASSERT_TRUE(db.exec(fmt::format("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                    "WHERE i < {}) INSERT INTO meta SELECT 'k' || i, hex(randomblob(1000)) FROM n",
                                    kRows)));
  }
  // The parent's connection is already closed here, as an SQLite connection must not be carried
  // across a fork.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child opens its own connection and leaves through _exit, so it neither goes on with the
  // test nor removes the shared temporary folder.
  if (child == 0) {
    auto db = open_database(db_path(), kMigrationsKey);
    ::_exit(db && run(*db) ? 0 : 1);
  }
  // Killed as soon as anything appears in the copies' folder.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The short pause catches the copy early, and the deadline keeps a child that makes no file from
  // hanging the test.
  while (copy_files().empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ::kill(child, SIGKILL);
  // Waiting makes sure the child is gone before its files are examined. Had it already finished,
  // the kill would do no harm.
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_FALSE(copy_files().empty()) << "the copy never started";

  // The files under a copy's name, each expected to open and hold every row.
  const auto named_copies = [&] {
    int named = 0;
    for (const fs::path& file : copy_files()) {
      const std::string name = file.filename().string();
      if (!name.starts_with("before-v") || !name.ends_with(".db")) continue;
      ++named;
      auto copy = open_database(file, kMigrationsKey);
      // A copy that does not open counts as 0 rows, so it fails the check below instead of being
      // skipped.
      auto rows = copy ? copy->query_int("SELECT count(*) FROM meta") : StorageResult<std::int64_t>(0);
      EXPECT_TRUE(rows && *rows == kRows) << file << " is no whole copy";
    }
    return named;
  };
  // The count is ignored because the kill may land before or after the copy gets its name; only
  // the checks inside matter.
  named_copies();

  // The next start copies again, migrates, and leaves nothing of the cut-short copy.
  Db db = open();
  ASSERT_TRUE(run(db));
  EXPECT_EQ(*ensure_migrations_table(db), kLatestSchemaVersion);
  // Read together with the next check: one file bears a copy's name, and no other file is left
  // beside it.
  EXPECT_EQ(named_copies(), 1);
  EXPECT_EQ(copy_files().size(), 1u);
}

TEST_F(MigrationsTest, NewerSchemaIsRefusedWithoutCopy) {
  {
    Db db = open();
    migrate_up_to(db, 26);
    // One version above the newest known, with no schema change behind it, so the refusal can only
    // come from the recorded number.
    ASSERT_TRUE(db.exec("INSERT INTO schema_migrations VALUES (27, 'future', 1)"));
  }
  Db db = open();
  auto result = run(db);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, StorageErrorKind::Integrity);
  EXPECT_EQ(describe_storage_error(result.error()),
            "integrity check failed: database schema v27 is newer than this app (v26); install "
            "the matching update");
  EXPECT_FALSE(fs::exists(copies()));
  // All 27 rows are still there: the 26 real ones and the added one.
  EXPECT_EQ(recorded(db).size(), 27u);
}

TEST_F(MigrationsTest, FailingMigrationKeepsTheEarlierOnesAndResumesLater) {
  {
    Db db = open();
    // Version 10 is then the first to run, so its failure leaves nothing newer applied. SQLite
    // keeps tables and indexes in one set of names, which is why a table can block an index.
    migrate_up_to(db, 9);
    // Takes the name of migration 10's index, so its batch fails after creating the table.
    ASSERT_TRUE(db.exec("CREATE TABLE day_closes_date (x INTEGER) STRICT"));
  }
  {
    Db db = open();
    auto result = run(db);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, StorageErrorKind::Sqlite);
    EXPECT_NE(result.error().text.find("day_closes_date"), std::string::npos)
        << result.error().text;
    // The copy below was made all the same, since it comes before the first migration.
    EXPECT_EQ(*ensure_migrations_table(db), 9);
    EXPECT_FALSE(has_object(db, "day_closes")) << "the failed migration is rolled back whole";
    EXPECT_EQ(*db.query_int("SELECT count(*) FROM pragma_index_info('sales_customer')"), 1);
    EXPECT_TRUE(sqlite3_get_autocommit(db.raw())) << "no transaction is left open";
    EXPECT_EQ(copy_files().size(), 1u);
    // Removes the obstacle so that the next start can carry on from version 9.
    ASSERT_TRUE(db.exec("DROP TABLE day_closes_date"));
  }
  Db db = open();
  ASSERT_TRUE(run(db));
  EXPECT_EQ(*ensure_migrations_table(db), kLatestSchemaVersion);
  EXPECT_TRUE(has_object(db, "day_closes"));
  EXPECT_EQ(copy_files().size(), 2u) << "an interrupted upgrade is copied again";
}

TEST_F(MigrationsTest, OnlyTheLargestRecordedVersionCounts) {
  Db db = open();
  ASSERT_TRUE(ensure_migrations_table(db));
  // A single row for version 5 with none below it: the answer is 5, not the number of rows.
  ASSERT_TRUE(db.exec("INSERT INTO schema_migrations VALUES (5, 'returns', 1)"));
  EXPECT_EQ(*ensure_migrations_table(db), 5);
}

TEST_F(MigrationsTest, CopyFolderThatCannotBeMadeStopsBeforeAnyMigration) {
  {
    Db db = open();
    // Leaves migrations pending, without which no copy would be needed and the blocked folder
    // would not matter.
    migrate_up_to(db, 10);
  }
  // A file where the folder should be.
  { std::ofstream(copies()) << "x"; }
  Db db = open();
  auto result = run(db);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, StorageErrorKind::Integrity);
  // The version has not moved, so without a copy no migration was recorded.
  EXPECT_EQ(*ensure_migrations_table(db), 10);
}

TEST_F(MigrationsTest, NewDatabaseHelperMigratesOnlyEmptyFiles) {
  Db db = open();
  // This helper gets only the connection, with no path, key or folder for a copy.
  ASSERT_TRUE(migrate_new_database(db));
  EXPECT_EQ(*ensure_migrations_table(db), kLatestSchemaVersion);
  EXPECT_TRUE(migrate_new_database(db)) << "an up-to-date file is left alone";

  rv::testing::TempDir other;
  auto old = open_database(other.path() / "old.db", kMigrationsKey);
  ASSERT_TRUE(old);
  // Version 3 is neither empty nor up to date, so the helper must refuse it and leave it at 3.
  migrate_up_to(*old, 3);
  auto refused = migrate_new_database(*old);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, StorageErrorKind::Integrity);
  EXPECT_EQ(*ensure_migrations_table(*old), 3);
}

}  // namespace
}  // namespace rv::storage
