/*
 * Checks the connection functions on real files in temporary folders: opening, integrity checks
 * and encrypted copies. Most tests write a database in an inner scope, let it close, then look at
 * the raw bytes or damage them before opening it again. That order matters, because recent writes
 * sit in the WAL until a checkpoint or the last close moves them into the main file. The copy
 * tests start from a migrated database with one searchable row.
 */
#include "storage/connection.hpp"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <fmt/core.h>

#include "storage/migrations.hpp"
#include "storage/rows_test_support.hpp"
#include "test_support/temp_dir.hpp"

namespace rv::storage {
namespace {

namespace fs = std::filesystem;

using Key = std::array<std::uint8_t, 32>;

// Bytes rise by 7 and wrap at 256: from 0xA0 come 0xA0, 0xA7 and so on, and byte 14 is 160 + 98 =
// 258, stored as 2. Two keys with different first bytes therefore differ at every position.
Key make_key(std::uint8_t first) {
  Key key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(first + i * 7);
  return key;
}

const Key kConnectionKey = make_key(0xA0);
const Key kOtherConnectionKey = make_key(0x11);

// A file that cannot be opened reads as an empty string, so a caller that needs content has to
// check the size first.
std::string read_db_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Keeps the nine read, write and execute bits only. A missing file gives no bits at all, so it
// never equals kPrivate.
fs::perms mode_of(const fs::path& path) { return fs::status(path).permissions() & fs::perms::all; }

constexpr fs::perms kPrivate = fs::perms::owner_read | fs::perms::owner_write;

std::string pragma_text(Db& db, std::string_view sql) {
  auto row = db.query_row(sql);
  return row && *row ? (**row).text(0) : std::string("<none>");
}

// Flips one byte in the middle of a page of a closed file: its authentication code no longer fits.
void damage_page(const fs::path& path, std::int64_t page) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  // Pages count from 1 and are 4096 bytes long: page 3 starts at 8192, and the byte changed is at
  // 9192.
  file.seekg((page - 1) * 4096 + 1000);
  char byte = 0;
  file.read(&byte, 1);
  // The read moved the position on by one, and a file stream needs a seek between reading and
  // writing.
  file.seekp((page - 1) * 4096 + 1000);
  byte = static_cast<char>(byte ^ 0x5A);
  file.write(&byte, 1);
}

TEST(OpenDatabase, NewFileIsEncryptedPrivateAndConfigured) {
  rv::testing::TempDir dir;
  const auto path = dir.path() / "rivano.db";
  {
    auto db = open_database(path, kConnectionKey);
    ASSERT_TRUE(db) << describe_storage_error(db.error());
    ASSERT_TRUE(db->exec("CREATE TABLE t (v TEXT) STRICT; INSERT INTO t VALUES ('secret');"));

    EXPECT_EQ(pragma_text(*db, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(pragma_text(*db, "PRAGMA synchronous"), "2");  // FULL
    EXPECT_EQ(pragma_text(*db, "PRAGMA foreign_keys"), "1");
    EXPECT_EQ(pragma_text(*db, "PRAGMA secure_delete"), "1");
    // A negative cache size counts KiB: 65536 KiB is 64 MiB.
    EXPECT_EQ(pragma_text(*db, "PRAGMA cache_size"), "-65536");
    EXPECT_EQ(pragma_text(*db, "PRAGMA temp_store"), "2");  // MEMORY
    EXPECT_EQ(sqlite3_busy_timeout(db->raw(), 5000), SQLITE_OK);

    EXPECT_EQ(mode_of(path), kPrivate);
    // Looked at while the connection is open, since closing the last connection normally removes
    // the WAL file.
    EXPECT_EQ(mode_of(fs::path(path.string() + "-wal")), kPrivate);
  }
  // Read after the close, when the row has moved from the WAL into this file; otherwise the search
  // for its text would prove little.
  const std::string bytes = read_db_file(path);
  ASSERT_GT(bytes.size(), 0u);
  EXPECT_NE(bytes.rfind("SQLite format 3", 0), 0u) << "the header must be encrypted";
  EXPECT_EQ(bytes.find("secret"), std::string::npos);

  auto again = open_database(path, kConnectionKey);
  ASSERT_TRUE(again);
  EXPECT_EQ(pragma_text(*again, "SELECT v FROM t"), "secret");
}

TEST(OpenDatabase, WrongKeyOrForeignFileIsRefusedAndLeftUnchanged) {
  rv::testing::TempDir dir;
  const auto db_path = dir.path() / "rivano.db";
  {
    auto db = open_database(db_path, kConnectionKey);
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->exec("CREATE TABLE t (v TEXT) STRICT; INSERT INTO t VALUES ('x');"));
  }
  const auto text_path = dir.path() / "notes.txt";
  // Not left empty, because SQLite takes an empty file for a new database and would accept any
  // key.
  std::ofstream(text_path, std::ios::binary) << std::string(8192, 'n');

  struct Case {
    const char* name;
    fs::path path;
    Key key;
  };
  for (const Case& c : {Case{"another key", db_path, kOtherConnectionKey},
                        Case{"not a database", text_path, kConnectionKey}}) {
    SCOPED_TRACE(c.name);
    const std::string before = read_db_file(c.path);
    auto db = open_database(c.path, c.key);
    ASSERT_FALSE(db);
    EXPECT_EQ(db.error().kind, StorageErrorKind::WrongKey);
    EXPECT_EQ(describe_storage_error(db.error()),
              "wrong database key or not a Orvanta Crest database");
    EXPECT_EQ(read_db_file(c.path), before);
    // A WAL file here would mean that the settings were applied before the key was proved.
    EXPECT_FALSE(fs::exists(c.path.string() + "-wal"));
  }

  // The right key still opens it afterwards.
  EXPECT_TRUE(open_database(db_path, kConnectionKey));
}

TEST(OpenDatabase, KeyOfTheWrongLengthNeverReachesTheFile) {
  rv::testing::TempDir dir;
  const std::array<std::uint8_t, 16> short_key{};
  auto db = open_database(dir.path() / "rivano.db", short_key);
  ASSERT_FALSE(db);
  EXPECT_EQ(db.error().kind, StorageErrorKind::WrongKey);
  // Opening creates a missing file, so its absence shows that the length was checked first.
  EXPECT_FALSE(fs::exists(dir.path() / "rivano.db"));
}

TEST(OpenDatabase, MissingFolderIsADatabaseError) {
  rv::testing::TempDir dir;
  auto db = open_database(dir.path() / "absent" / "rivano.db", kConnectionKey);
  ASSERT_FALSE(db);
  EXPECT_EQ(db.error().kind, StorageErrorKind::Sqlite);
}

TEST(CheckIntegrity, HealthyFilePassesAndDamagedPageIsReported) {
  rv::testing::TempDir dir;
  const auto path = dir.path() / "rivano.db";
  {
    auto db = open_database(path, kConnectionKey);
    ASSERT_TRUE(db);
    ASSERT_TRUE(migrate_new_database(*db));
    EXPECT_TRUE(check_integrity(*db));
    // Moves all pages into the main file and empties the WAL, so no newer copy of page 3 can hide
    // the damage made below.
    ASSERT_TRUE(db->exec("PRAGMA wal_checkpoint(TRUNCATE)"));
  }
  damage_page(path, 3);
  auto db = open_database(path, kConnectionKey);
  // The open still succeeds with page 3 damaged; the fault shows only once a check reads that
  // page.
  ASSERT_TRUE(db) << describe_storage_error(db.error());
  auto checked = check_integrity(*db);
  ASSERT_FALSE(checked) << "a damaged page must not pass";
  EXPECT_EQ(checked.error().kind, StorageErrorKind::Integrity)
      << describe_storage_error(checked.error());
}

// The side-by-side check answers what check_integrity answers: nothing for a sound file, the
// quick check's problem when it has one (though the cipher check fails too), and the cipher
// check's rows for a damaged page that only it reads (a free page).
TEST(CheckIntegritySideBySide, AnswersWhatCheckIntegrityAnswers) {
  struct Case {
    const char* name;
    bool damage_table_page;
    bool damage_free_page;
  };
  for (const Case& c : {Case{"sound", false, false}, Case{"table page", true, false},
                        Case{"free page", false, true}}) {
    SCOPED_TRACE(c.name);
    rv::testing::TempDir dir;
    const auto path = dir.path() / "rivano.db";
    std::int64_t pages = 0;
    {
      auto db = open_database(path, kConnectionKey);
      ASSERT_TRUE(db);
      ASSERT_TRUE(migrate_new_database(*db));
      // Each 3000-byte blob fills more than half a page, so the 20 rows need a page each. They are
      // written after `kept`, and dropping their table puts the pages on the free list.
      ASSERT_TRUE(db->exec(
          "CREATE TABLE kept (v TEXT) STRICT; CREATE TABLE dropped (v BLOB) STRICT;"
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
          "INSERT INTO kept SELECT hex(randomblob(300)) FROM n;"
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20) "
          "INSERT INTO dropped SELECT randomblob(3000) FROM n;"
          "DROP TABLE dropped; PRAGMA wal_checkpoint(TRUNCATE);"));
      // The count still includes the free pages, so it is also the number of the file's last page.
      pages = *db->query_int("PRAGMA page_count");
    }
    // The dropped table's pages are the last ones, and all but one (the list's trunk) are
    // free pages that the quick check never reads.
    if (c.damage_table_page) damage_page(path, 3);
    if (c.damage_free_page) damage_page(path, pages);

    auto db = open_database(path, kConnectionKey);
    ASSERT_TRUE(db);
    auto one_after_other = check_integrity(*db);
    auto quick = quick_check(*db);
    auto side_by_side = check_integrity_side_by_side(*db, path, kConnectionKey);
    // Must stop the test on a mismatch: the lines below read both errors, which exist only when
    // both checks failed.
    ASSERT_EQ(side_by_side.has_value(), one_after_other.has_value());
    EXPECT_EQ(quick.has_value(), !c.damage_table_page);
    if (one_after_other) continue;
    EXPECT_EQ(side_by_side.error().kind, one_after_other.error().kind);
    EXPECT_EQ(describe_storage_error(side_by_side.error()),
              describe_storage_error(one_after_other.error()));
    if (c.damage_free_page) {
      EXPECT_EQ(describe_storage_error(side_by_side.error()),
                fmt::format("integrity check failed: HMAC verification failed for page {}", pages));
    }
  }
}

class ExportEncrypted : public testing::MigratedDbTest {
 protected:
  void SetUp() override {
    // A fatal failure in the base set-up only returns from that function; the wrapper stops here
    // before db_ is used.
    ASSERT_NO_FATAL_FAILURE(MigratedDbTest::SetUp());
    ASSERT_TRUE(db_.exec(
        "INSERT INTO medicines (id, org_id, branch_id, device_id, created_at, updated_at, name, "
        "name_key, salt, manufacturer, gst_rate_bp) VALUES ('m1', 'o', 'b', 'd', 1, 1, "
        "'Crocin Advance', 'crocinadvance', 'Paracetamol', 'GSK', 1200)"));
  }
};

TEST_F(ExportEncrypted, CopyOpensOnlyWithItsKeyAndSearchStillAnswers) {
  // A quote in the folder name must not break out of the statement.
  const auto folder = dir_.path() / "Shop's Data";
  fs::create_directories(folder);
  const auto copy_path = folder / "copy.db";
  auto exported = export_encrypted(db_, copy_path, kOtherConnectionKey);
  ASSERT_TRUE(exported) << describe_storage_error(exported.error());
  EXPECT_EQ(mode_of(copy_path), kPrivate);

  auto wrong = open_database(copy_path, kConnectionKey);
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().kind, StorageErrorKind::WrongKey);

  auto copy = open_database(copy_path, kOtherConnectionKey);
  ASSERT_TRUE(copy);
  EXPECT_TRUE(check_integrity(*copy));
  EXPECT_EQ(*ensure_migrations_table(*copy), kLatestSchemaVersion);
  const char* search =
      "SELECT m.id FROM medicines_fts f JOIN medicines m ON m.rowid = f.rowid "
      "WHERE medicines_fts MATCH ?1";
  EXPECT_EQ(pragma_text(*copy, "SELECT count(*) FROM medicines_fts WHERE medicines_fts MATCH "
                               "'\"par\"*'"),
            "1");
  auto hit = copy->query_row(search, "\"cro\"*");
  ASSERT_TRUE(hit && *hit);
  EXPECT_EQ((**hit).text(0), "m1");
  // Ends the search statement so that it is not still open on its row during the update.
  hit->reset();
  // The search triggers still work in the copy.
  ASSERT_TRUE(copy->exec("UPDATE medicines SET name = 'Dolo 650' WHERE id = 'm1'"));
  // The rename must remove the old words from the index as well as add the new ones.
  EXPECT_FALSE(*copy->query_row(search, "\"cro\"*"));
  EXPECT_TRUE(*copy->query_row(search, "\"dol\"*"));

  // The connection can copy again: the attachment was removed.
  EXPECT_TRUE(export_encrypted(db_, folder / "second.db", kConnectionKey));
}

// A copy asked for inside the caller's transaction is refused; the caller's writes stay
// theirs to commit.
TEST_F(ExportEncrypted, CallersOpenTransactionIsLeftAlone) {
  const auto target = dir_.path() / "copy.db";
  ASSERT_TRUE(db_.exec("BEGIN; INSERT INTO meta (key, value) VALUES ('pending', 'x');"));
  auto exported = export_encrypted(db_, target, kConnectionKey);
  ASSERT_FALSE(exported);
  EXPECT_EQ(describe_storage_error(exported.error()),
            "database: a copy cannot be made inside an open transaction");
  EXPECT_FALSE(sqlite3_get_autocommit(db_.raw())) << "the transaction must still be open";
  ASSERT_TRUE(db_.exec("COMMIT"));
  EXPECT_EQ(pragma_text(db_, "SELECT count(*) FROM meta WHERE key = 'pending'"), "1");
  EXPECT_FALSE(fs::exists(target));
  // The same call succeeds after the commit, so the open transaction alone caused the refusal.
  EXPECT_TRUE(export_encrypted(db_, target, kConnectionKey));
}

TEST_F(ExportEncrypted, ExistingDatabaseIsNeverOverwritten) {
  const auto target = dir_.path() / "occupied.db";
  {
    auto other = open_database(target, kOtherConnectionKey);
    ASSERT_TRUE(other);
    ASSERT_TRUE(other->exec("CREATE TABLE keep (v TEXT) STRICT; INSERT INTO keep VALUES ('x');"));
  }
  // Taken once the other connection has closed, so its rows are in the main file and a later
  // difference could only come from the export.
  const std::string before = read_db_file(target);
  auto exported = export_encrypted(db_, target, kConnectionKey);
  ASSERT_FALSE(exported);
  EXPECT_EQ(exported.error().kind, StorageErrorKind::Sqlite);
  EXPECT_EQ(read_db_file(target), before);
}

TEST_F(ExportEncrypted, PathThatIsNotUtf8IsRefusedNotAltered) {
  // The bytes 0xFF and 0xFE never occur in valid UTF-8.
  const auto target = dir_.path() / std::string("copy-\xff\xfe.db");
  auto exported = export_encrypted(db_, target, kConnectionKey);
  ASSERT_FALSE(exported);
  EXPECT_EQ(exported.error().kind, StorageErrorKind::Sqlite);
  // Scans for the prefix rather than the exact name, so a copy written under an altered name is
  // found too.
  for (const auto& entry : fs::directory_iterator(dir_.path())) {
    EXPECT_EQ(entry.path().filename().string().rfind("copy", 0), std::string::npos)
        << entry.path();
  }
}

TEST_F(ExportEncrypted, UnwritableFolderIsADatabaseError) {
  // The copy's parent folder does not exist, so the target cannot be created.
  auto exported = export_encrypted(db_, dir_.path() / "absent" / "copy.db", kConnectionKey);
  ASSERT_FALSE(exported);
  EXPECT_EQ(exported.error().kind, StorageErrorKind::Sqlite);
}

}  // namespace
}  // namespace rv::storage
