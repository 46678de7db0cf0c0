/*
 * Runs the pool against a real encrypted file in a temporary folder. The fixture's writer creates
 * the table first, then a single read connection is opened on the same file and added to the pool,
 * so a second lend waits until the first lease has ended. The remaining tests need no fixture: one
 * pool without connections, and one open with a key that does not fit.
 */
#include "storage/connection_pool.hpp"

#include <gtest/gtest.h>

#include <array>

#include "test_support/temp_dir.hpp"

namespace rv::storage {
namespace {

const std::array<std::uint8_t, kDatabaseKeySize> kPoolKey = [] {
  std::array<std::uint8_t, kDatabaseKeySize> key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(0x30 + i);
  return key;
}();

class ReadPoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = open_database(path(), kPoolKey);
    ASSERT_TRUE(opened);
    writer = std::move(*opened);
    ASSERT_TRUE(writer.exec("CREATE TABLE t (v INTEGER) STRICT; INSERT INTO t VALUES (1);"));
    auto reader = open_read_connection(path(), kPoolKey);
    ASSERT_TRUE(reader) << describe_storage_error(reader.error());
    pool.add(std::move(*reader));
  }
  std::filesystem::path path() const { return dir.path() / "rivano.db"; }
  std::int64_t rows(Db& db) { return db.query_int("SELECT count(*) FROM t").value_or(-1); }

  // Members are destroyed in reverse order, so the pool's connection and the writer close before
  // the folder object goes.
  rv::testing::TempDir dir;
  Db writer;
  ReadPool pool;
};

TEST_F(ReadPoolTest, AReadKeepsItsSnapshotWhileAWriteCommitsAndTheNextReadSeesIt) {
  {
    auto lease = pool.lend();
    ASSERT_TRUE(lease);
    EXPECT_EQ(rows(**lease), 1);
    // The writer is not held up by the open read, and the read does not see its rows.
    ASSERT_TRUE(writer.exec("INSERT INTO t VALUES (2)"));
    EXPECT_EQ(rows(**lease), 1);
  }
  // The first lease ended with its scope; were it still held, this call would wait forever.
  auto next = pool.lend();
  ASSERT_TRUE(next);
  EXPECT_EQ(rows(**next), 2);
}

TEST_F(ReadPoolTest, AReadConnectionRefusesWrites) {
  auto lease = pool.lend();
  ASSERT_TRUE(lease);
  EXPECT_FALSE((*lease)->exec("INSERT INTO t VALUES (3)"));
  lease->end();
  EXPECT_EQ(rows(writer), 1);
}

TEST(ReadPool, AnEmptyPoolLendsNothing) {
  ReadPool pool;
  EXPECT_TRUE(pool.empty());
  EXPECT_FALSE(pool.lend());
}

TEST(ReadPool, AWrongKeyOpensNoReadConnection) {
  rv::testing::TempDir dir;
  {
    auto db = open_database(dir.path() / "rivano.db", kPoolKey);
    ASSERT_TRUE(db && db->exec("CREATE TABLE t (v INTEGER) STRICT"));
  }
  auto other = kPoolKey;
  // Turns 0x30 into 0xCF and keeps the length at 32, so the refusal comes from the key's content.
  other[0] ^= 0xff;
  auto reader = open_read_connection(dir.path() / "rivano.db", other);
  ASSERT_FALSE(reader);
  EXPECT_EQ(reader.error().kind, StorageErrorKind::WrongKey);
}

}  // namespace
}  // namespace rv::storage
