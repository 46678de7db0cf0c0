// The engine we compile must be SQLCipher 4.5.5 with the features the schema relies on.
#include <gtest/gtest.h>

#include <filesystem>

#include "storage/sqlite.hpp"
#include "test_support/temp_dir.hpp"

namespace rv::storage {
namespace {

constexpr const char* kKeyPragma = "PRAGMA key = \"x'000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f'\"";
// Differs from kKeyPragma in the first byte alone, ff instead of 00. The x'...' form with 64 hex
// digits is a raw 32-byte key, which SQLCipher uses without deriving one from a passphrase.
constexpr const char* kOtherKeyPragma = "PRAGMA key = \"x'ff0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f'\"";

TEST(SqlCipher, FeaturesTheSchemaNeeds) {
  rv::testing::TempDir dir;
  auto path = (dir.path() / "smoke.db").string();
  auto db = Db::open(path);
  ASSERT_TRUE(db) << db.error().text;

  auto version = db->query_row("PRAGMA cipher_version");
  ASSERT_TRUE(version && *version);
  EXPECT_EQ((**version).text(0), "4.5.5 community");
  // Releases the row, so that no statement of this query stays open while the key is set.
  version->reset();

  ASSERT_TRUE(db->exec(kKeyPragma));
  ASSERT_TRUE(db->exec("CREATE TABLE t (k TEXT PRIMARY KEY, n INTEGER NOT NULL) STRICT"));
  auto strict = db->execute("INSERT INTO t VALUES (?1, ?2)", "a", "not a number");
  EXPECT_FALSE(strict) << "STRICT must refuse text in an INTEGER column";

  // The first pass inserts n = 1; the second hits the conflict on k, adds one and returns 2.
  for (int i = 0; i < 2; ++i) {
    auto row = db->query_row(
        "INSERT INTO t (k, n) VALUES (?1, 1) ON CONFLICT(k) DO UPDATE SET n = n + 1 RETURNING n",
        "x");
    ASSERT_TRUE(row && *row) << (row ? "" : row.error().text);
    EXPECT_EQ((**row).int64(0), i + 1);
  }

  ASSERT_TRUE(db->exec("CREATE VIRTUAL TABLE f USING fts5(name, tokenize='unicode61', prefix='2 3');"
                       "INSERT INTO f(name) VALUES ('Paracetamol 500'), ('Pantoprazole 40');"));
  // The prefix search ignores case: par* finds Paracetamol but not Pantoprazole.
  EXPECT_EQ(*db->query_int("SELECT count(*) FROM f WHERE f MATCH ?1", "par*"), 1);

  auto check = db->prepare("PRAGMA cipher_integrity_check");
  ASSERT_TRUE(check);
  EXPECT_EQ(*check->step(), false) << "a healthy file reports no rows";
}

TEST(SqlCipher, ExportedCopyOpensOnlyWithItsOwnKey) {
  rv::testing::TempDir dir;
  auto source_path = (dir.path() / "source.db").string();
  auto copy_path = (dir.path() / "copy.db").string();
  {
    auto db = Db::open(source_path);
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->exec(kKeyPragma));
    ASSERT_TRUE(db->exec("CREATE TABLE t (v TEXT) STRICT; INSERT INTO t VALUES ('kept');"));
    auto attach = db->prepare("ATTACH DATABASE ?1 AS export KEY ?2");
    ASSERT_TRUE(attach);
    attach->bind_all(copy_path, "x'ff0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f'");
    ASSERT_TRUE(attach->run());
    // Copies schema and rows of the main database into the attached one, which encrypts them with
    // its own key.
    ASSERT_TRUE(db->exec("SELECT sqlcipher_export('export'); DETACH DATABASE export;"));
  }
  {
    auto copy = Db::open(copy_path);
    ASSERT_TRUE(copy);
    ASSERT_TRUE(copy->exec(kOtherKeyPragma));
    auto row = copy->query_row("SELECT v FROM t");
    ASSERT_TRUE(row && *row);
    EXPECT_EQ((**row).text(0), "kept");
  }
  {
    auto copy = Db::open(copy_path);
    ASSERT_TRUE(copy);
    ASSERT_TRUE(copy->exec(kKeyPragma));
    EXPECT_FALSE(copy->query_int("SELECT count(*) FROM sqlite_master"));
  }
}

}  // namespace
}  // namespace rv::storage
