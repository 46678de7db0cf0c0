/*
 * Exercises the line format, the keychain-backed store, the start-up key rule and the error texts
 * against an in-memory keychain. The fixture owns one keychain and start() builds a new store over
 * it, so a test that calls start() twice sees what survives a restart, while one that keeps its
 * store also sees the cache. The keychain's write count is a running total, so tests compare it
 * with an earlier count or rely on a fresh keychain.
 */
#include "storage/secret_store.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "storage/secret_store_memory.hpp"
#include "test_support/temp_dir.hpp"

namespace rv::storage {
namespace {

constexpr std::string_view kService = "raz.adizide.rarore";

SecretBytes secret_bytes_of(std::string_view text) { return SecretBytes(text.begin(), text.end()); }
// Absence gets a text of its own, so a missing item does not compare equal to an empty one.
std::string text_of(const std::optional<SecretBytes>& bytes) {
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<absent>");
}
SecretBytes filled(std::size_t size, std::uint8_t value) { return SecretBytes(size, value); }

class SecretStoreTest : public ::testing::Test {
 protected:
  std::shared_ptr<MemoryKeychain> keychain_ = std::make_shared<MemoryKeychain>();
  // A fresh store over the same keychain: the next start of the program.
  std::unique_ptr<KeychainSecretStore> start() {
    return std::make_unique<KeychainSecretStore>(std::string(kService), keychain_);
  }
  std::string shared_item() { return text_of(keychain_->item(kService, kSecretsAccount)); }
};

// Bad lines are dropped without failing the rest: k=abc has three digits and disappears, while
// j=01 after it is kept. In k=01=02 the name ends at the first equals sign, which leaves the value
// 01=02, and its second sign is no hex digit. Zero digits count as an even run, so a lone equals
// sign gives an empty name with an empty value.
TEST(SecretLines, ParseRules) {
  struct Case {
    const char* name;
    std::string_view text;
    std::map<std::string, SecretBytes> expected;
  };
  const Case cases[] = {
      {"empty", "", {}},
      {"one line", "k=0a0b\n", {{"k", {0x0a, 0x0b}}}},
      {"no final line feed", "k=0a", {{"k", {0x0a}}}},
      {"carriage return dropped", "k=0a\r\n", {{"k", {0x0a}}}},
      {"upper-case hex", "k=AbFF\n", {{"k", {0xab, 0xff}}}},
      {"odd digits skipped", "k=abc\nj=01\n", {{"j", {0x01}}}},
      {"non-hex skipped", "k=zz\n", {}},
      {"no equals skipped", "garbage\nj=01\n", {{"j", {0x01}}}},
      {"name verbatim, value after first =", " a b=01\n", {{" a b", {0x01}}}},
      {"second = makes the value invalid", "k=01=02\n", {}},
      {"empty name and empty value", "=\n", {{"", {}}}},
      {"last line of a name wins", "k=01\nk=02\n", {{"k", {0x02}}}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_secret_lines(c.text), c.expected) << c.name;
}

TEST(SecretLines, FormatIsLowerCaseHex) {
  EXPECT_EQ(format_secret_line("tr-pzw-u6", SecretBytes{0xAB, 0x01}), "tr-pzw-u6=ab01\n");
}

TEST_F(SecretStoreTest, FirstStartMakesTheKeyAndTheNextStartReadsIt) {
  auto key = start()->get_secret(kDatabaseKeyName);
  ASSERT_TRUE(key);
  ASSERT_EQ(key->size(), 32u);
  const std::string item = shared_item();
  // Ten characters of name and equals sign, 64 hex digits for 32 bytes and the line feed: 75 in
  // all.
  ASSERT_EQ(item.size(), std::string("tr-pzw-u6=").size() + 64 + 1);
  EXPECT_TRUE(item.starts_with("tr-pzw-u6="));
  EXPECT_EQ(item.back(), '\n');
  EXPECT_EQ(item, format_secret_line(kDatabaseKeyName, *key));
  EXPECT_FALSE(keychain_->item(kService, kDatabaseKeyName)) << "no item of its own is written";

  auto again = start()->get_secret(kDatabaseKeyName);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *key);
}

TEST_F(SecretStoreTest, LaterLookupsComeFromMemory) {
  auto store = start();
  ASSERT_TRUE(store->get_secret("a"));
  const int reads = keychain_->reads();
  ASSERT_TRUE(store->get_secret("a"));
  ASSERT_TRUE(store->read_secret("a"));
  EXPECT_EQ(keychain_->reads(), reads);
}

// The malformed line is dropped while parsing, so the result is a successful lookup without a
// value, not an error.
TEST_F(SecretStoreTest, OddHexLineReadsAsMissing) {
  keychain_->put_item(kService, kSecretsAccount, secret_bytes_of("s=abc\n"));
  auto value = start()->read_secret("s");
  ASSERT_TRUE(value);
  EXPECT_FALSE(*value);
}

TEST_F(SecretStoreTest, ItemOfItsOwnIsCopiedIntoTheSharedItem) {
  keychain_->put_item(kService, kDatabaseKeyName, filled(32, 7));
  auto key = start()->get_secret(kDatabaseKeyName);
  ASSERT_TRUE(key);
  EXPECT_EQ(*key, filled(32, 7));
  EXPECT_EQ(shared_item(), format_secret_line(kDatabaseKeyName, filled(32, 7)));
  EXPECT_TRUE(keychain_->item(kService, kDatabaseKeyName)) << "the own item stays untouched";
}

TEST_F(SecretStoreTest, ItemOfItsOwnOfTheWrongLengthIsBadKeyAndWritesNothing) {
  // One byte short of a key. The length has to be checked before the copy into the shared item, or
  // the bad value would be saved there.
  keychain_->put_item(kService, kDatabaseKeyName, filled(31, 7));
  auto key = start()->get_secret(kDatabaseKeyName);
  ASSERT_FALSE(key);
  EXPECT_EQ(describe_crypto_error(key.error()), "invalid key material");
  EXPECT_EQ(keychain_->writes(), 0);
}

// The length rule belongs to get_secret: 16 bytes can be stored and read back, but not fetched as
// a key.
TEST_F(SecretStoreTest, ShortCachedValueFailsGetButNotRead) {
  auto store = start();
  ASSERT_TRUE(store->store_secret("k", filled(16, 1)));
  auto key = store->get_secret("k");
  ASSERT_FALSE(key);
  EXPECT_EQ(key.error(), CryptoError::bad_key());
  auto read = store->read_secret("k");
  ASSERT_TRUE(read && *read);
  EXPECT_EQ(**read, filled(16, 1));
}

TEST_F(SecretStoreTest, StoringTheSameValueAgainDoesNotWrite) {
  auto store = start();
  ASSERT_TRUE(store->store_secret("k", filled(4, 1)));
  const int writes = keychain_->writes();
  ASSERT_TRUE(store->store_secret("k", filled(4, 1)));
  EXPECT_EQ(keychain_->writes(), writes);
  ASSERT_TRUE(store->store_secret("k", filled(4, 2)));
  EXPECT_EQ(keychain_->writes(), writes + 1);
}

// A save writes out the whole parsed map, so the broken line disappears and ABCD comes back as
// abcd. Names sort by byte value, which puts B (0x42) before a (0x61).
TEST_F(SecretStoreTest, ItemIsRewrittenSortedAndInLowerCase) {
  keychain_->put_item(kService, kSecretsAccount, secret_bytes_of("m=ABCD\nbroken line\n"));
  auto store = start();
  ASSERT_TRUE(store->store_secret("z", SecretBytes{0x01}));
  ASSERT_TRUE(store->store_secret("a", SecretBytes{0x02}));
  ASSERT_TRUE(store->store_secret("B", SecretBytes{0x03}));
  EXPECT_EQ(shared_item(), "B=03\na=02\nm=abcd\nz=01\n");
}

// Finding the secret missing and creating it must happen under one hold of the store's mutex;
// otherwise both threads could make a key and one would return bytes that were then overwritten. A
// failed call yields an empty vector, which the size check catches.
TEST_F(SecretStoreTest, TwoThreadsMakeAMissingSecretOnce) {
  auto store = start();
  SecretBytes first, second;
  std::thread t1([&] { first = store->get_secret("k").value_or(SecretBytes{}); });
  std::thread t2([&] { second = store->get_secret("k").value_or(SecretBytes{}); });
  t1.join();
  t2.join();
  ASSERT_EQ(first.size(), 32u);
  EXPECT_EQ(first, second);
  EXPECT_EQ(keychain_->writes(), 1);
}

TEST_F(SecretStoreTest, FailedReadLeavesTheCacheAbsentSoTheNextOperationTriesAgain) {
  keychain_->put_item(kService, kSecretsAccount, secret_bytes_of("k=01\n"));
  keychain_->fail_reads("The keyring is locked");
  auto store = start();
  auto failed = store->read_secret("k");
  ASSERT_FALSE(failed);
  EXPECT_EQ(describe_crypto_error(failed.error()), "key store: The keyring is locked");
  keychain_->fail_reads(std::nullopt);
  auto read = store->read_secret("k");
  ASSERT_TRUE(read && *read);
  EXPECT_EQ(**read, SecretBytes{0x01});
}

// The index is that of the sequence's first byte, and the length counts the bytes that fitted
// before the break, at least one. In f0 9f 98 x three bytes fit and the fourth does not, giving 3
// from index 0; in e2 28 the second byte is already wrong, giving 1. Data that ends inside a
// sequence, as in e2 82, is called incomplete. ed a0 would start a surrogate, which UTF-8 forbids,
// so it breaks after one byte.
TEST_F(SecretStoreTest, ItemThatIsNotUtf8IsAKeyStoreError) {
  struct Case {
    SecretBytes data;
    std::string text;
  };
  const Case cases[] = {
      {{'k', '=', 0xff, '\n'}, "key store: invalid utf-8 sequence of 1 bytes from index 2"},
      {{'k', 0xe2, 0x82}, "key store: incomplete utf-8 byte sequence from index 1"},
      {{'k', 0xe2, 0x28, 0xa1}, "key store: invalid utf-8 sequence of 1 bytes from index 1"},
      {{0xf0, 0x9f, 0x98, 'x'}, "key store: invalid utf-8 sequence of 3 bytes from index 0"},
      {{'a', 0xed, 0xa0, 0x80}, "key store: invalid utf-8 sequence of 1 bytes from index 1"},
  };
  for (const auto& c : cases) {
    keychain_->put_item(kService, kSecretsAccount, c.data);
    auto result = start()->read_secret("k");
    ASSERT_FALSE(result);
    EXPECT_EQ(describe_crypto_error(result.error()), c.text);
  }
  keychain_->put_item(kService, kSecretsAccount, secret_bytes_of("n\xc3\xa4me=01\n"));
  auto ok = start()->read_secret("n\xc3\xa4me");
  ASSERT_TRUE(ok && *ok);
}

// A save that fails must not leave the unsaved value behind in memory: a later read would
// report it as stored, and a database key made that way would be lost at the next start.
TEST_F(SecretStoreTest, FailedSaveKeepsWhatIsReallyStored) {
  auto store = start();
  ASSERT_TRUE(store->store_secret("old", SecretBytes{0x01}));
  keychain_->fail_writes("Cannot create an item in a locked collection");

  auto changed = store->store_secret("old", SecretBytes{0x02});
  ASSERT_FALSE(changed);
  EXPECT_EQ(describe_crypto_error(changed.error()),
            "key store: Cannot create an item in a locked collection");
  // The overwritten value has to come back; dropping the new one is not enough.
  EXPECT_EQ(text_of(*store->read_secret("old")), "\x01");

  ASSERT_FALSE(store->store_secret("new", SecretBytes{0x03}));
  // Making a missing key has to fail as a whole when it cannot be saved, or the caller would
  // encrypt with a key that is stored nowhere.
  auto fresh = store->get_secret(kDatabaseKeyName);
  ASSERT_FALSE(fresh);
  EXPECT_EQ(fresh.error().kind, CryptoErrorKind::KeyStore);

  keychain_->fail_writes(std::nullopt);
  // Failed attempts are counted too, so the baseline is the current total and not the number of
  // successful saves.
  const int writes = keychain_->writes();
  auto absent = store->read_secret("new");
  ASSERT_TRUE(absent);
  EXPECT_FALSE(*absent);
  EXPECT_EQ(keychain_->writes(), writes);
  // The key is made anew and, this time, stored.
  auto made = store->get_secret(kDatabaseKeyName);
  ASSERT_TRUE(made);
  EXPECT_EQ(*start()->get_secret(kDatabaseKeyName), *made);
}

class DatabaseKeyTest : public SecretStoreTest {
 protected:
  rv::testing::TempDir dir_;
  void touch(const char* name) { std::ofstream(dir_.path() / name) << "x"; }
};

TEST_F(DatabaseKeyTest, NewInstallationMakesTheKey) {
  auto key = load_database_key(*start(), dir_.path());
  ASSERT_TRUE(key);
  EXPECT_EQ(key->size(), 32u);
  EXPECT_EQ(*load_database_key(*start(), dir_.path()), *key);
}

TEST_F(DatabaseKeyTest, ExistingDatabaseWithoutItsKeyFailsAndWritesNothing) {
  for (const char* file : {"rivano.db", "restore-staged.db"}) {
    // A folder per file, so that either name alone has to trigger the refusal.
    rv::testing::TempDir dir;
    std::ofstream(dir.path() / file) << "x";
    auto key = load_database_key(*start(), dir.path());
    ASSERT_FALSE(key) << file;
    EXPECT_EQ(key.error().kind, CryptoErrorKind::KeyStore);
    EXPECT_TRUE(describe_crypto_error(key.error()).starts_with("key store: ")) << file;
    EXPECT_EQ(keychain_->writes(), 0) << file;
  }
}

TEST_F(DatabaseKeyTest, ExistingDatabaseUsesItsStoredKey) {
  ASSERT_TRUE(start()->store_secret(kDatabaseKeyName, filled(32, 9)));
  touch("rivano.db");
  auto key = load_database_key(*start(), dir_.path());
  ASSERT_TRUE(key);
  EXPECT_EQ(*key, filled(32, 9));

  // The database still exists and its key is present but 31 bytes long, which must be BadKey
  // rather than the missing-key error.
  ASSERT_TRUE(start()->store_secret(kDatabaseKeyName, filled(31, 9)));
  auto bad = load_database_key(*start(), dir_.path());
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), CryptoError::bad_key());
}

// Three kinds put a detail after a fixed prefix; decrypt and bad_key have a fixed text.
TEST(CryptoErrorText, EveryVariant) {
  const std::pair<CryptoError, std::string> cases[] = {
      {CryptoError::key_store("locked"), "key store: locked"},
      {CryptoError::decrypt(), "decryption failed (wrong key or tampered data)"},
      {CryptoError::bad_key(), "invalid key material"},
      {CryptoError::hash("memory"), "password hashing: memory"},
      {CryptoError::io("No such file"), "io: No such file"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(describe_crypto_error(error), text);
}

}  // namespace
}  // namespace rv::storage
