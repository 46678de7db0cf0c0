/*
 * Checks the password strings from both sides: their exact form, and their exchange with
 * libargon2's own encoder and verifier. The cost is process-wide, so tests that lower it set the
 * production cost again for those that follow. Lower costs keep the format tests quick, while the
 * form and memory tests run at the production cost.
 */
#include "app/auth/password_hash.hpp"

#include <argon2.h>
#include <gtest/gtest.h>
#include <malloc.h>

#include <string>
#include <thread>

namespace rv::app {
namespace {

// The production cost: these few checks are what every stored password looks like.
TEST(PasswordHash, ProductionFormAndFreshSalt) {
  set_password_cost(kProductionPasswordCost);
  auto a = make_password_hash("correct horse");
  auto b = make_password_hash("correct horse");
  ASSERT_TRUE(a && b);
  const std::string head = "$argon2id$v=19$m=19456,t=2,p=1$";
  ASSERT_TRUE(a->starts_with(head)) << *a;
  const std::string rest = a->substr(head.size());  // salt (22), "$", hash (43), unpadded
  // 16 bytes make 24 base64 characters with two padding signs, so 22 remain; 32 bytes make 44 with
  // one, so 43 remain.
  ASSERT_EQ(rest.size(), 22u + 1u + 43u) << *a;
  EXPECT_EQ(rest[22], '$');
  const std::string b64 = rest.substr(0, 22) + rest.substr(23);
  EXPECT_EQ(b64.find_first_not_of(
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"),
            std::string::npos);
  // The same password gives two different strings because each call draws its own salt.
  EXPECT_NE(*a, *b);
  EXPECT_TRUE(check_password_hash("correct horse", *a));
  EXPECT_TRUE(check_password_hash("correct horse", *b));
  // The trailing space must count: passwords are compared as given, without trimming.
  EXPECT_FALSE(check_password_hash("correct horse ", *a));
}

TEST(PasswordHash, VerifiesWithTheCostStoredInTheString) {
  set_password_cost({8, 1, 1});
  auto cheap = make_password_hash("pässwörd");
  // The current cost now differs from the one in the string, so the check below passes only if it
  // uses the stored cost. The non-ASCII letters also take the password through as plain bytes.
  set_password_cost(kProductionPasswordCost);
  ASSERT_TRUE(cheap);
  EXPECT_NE(cheap->find("m=8,t=1,p=1"), std::string::npos);
  EXPECT_TRUE(check_password_hash("pässwörd", *cheap));
}

TEST(PasswordHash, UnreadableStringsVerifyNothing) {
  // In turn: nothing at all, no known prefix, a string that ends after the cost, another scheme's
  // prefix, and a hash part that is not base64.
  for (const char* stored : {"", "plain text", "$argon2id$v=19$m=19456,t=2,p=1$", "$2b$12$abc",
                             "$argon2id$v=19$m=19456,t=2,p=1$c2FsdA$!!!"}) {
    SCOPED_TRACE(stored);
    EXPECT_FALSE(check_password_hash("", stored));
    EXPECT_FALSE(check_password_hash("anything", stored));
  }
}

// Hashes stored by earlier builds came from libargon2's own encoder, and its verifier must
// accept ours: the two directions for every type, both versions and a string without one.
TEST(PasswordHash, ReadsAndWritesTheLibrarysStrings) {
  struct Case {
    const char* name;
    argon2_type type;
    std::uint32_t version;
    std::uint32_t lanes;
    bool drop_version;
  };
  const Case cases[] = {
      {"argon2id v19", Argon2_id, ARGON2_VERSION_13, 1, false},
      {"argon2id v19, two lanes", Argon2_id, ARGON2_VERSION_13, 2, false},
      {"argon2i v19", Argon2_i, ARGON2_VERSION_13, 1, false},
      {"argon2d v16", Argon2_d, ARGON2_VERSION_10, 1, false},
      {"argon2id without a version is v16", Argon2_id, ARGON2_VERSION_10, 1, true},
  };
  // 17 bytes of salt and 24 of output differ from the 16 and 32 used for new hashes, so the reader
  // must take both lengths from the string.
  const std::string salt = "sixteen byte salt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string encoded(argon2_encodedlen(1, 64, c.lanes, salt.size(), 24, c.type), '\0');
    ASSERT_EQ(argon2_hash(1, 64, c.lanes, "pass word", 9, salt.data(), salt.size(), nullptr, 24,
                          encoded.data(), encoded.size(), c.type, c.version),
              ARGON2_OK);
    // The buffer has room for the terminator, which must go because the reader takes the whole
    // view as text.
    encoded.resize(encoded.find('\0'));
    // Removes the five characters "v=16$", leaving the cost directly after the type. The check
    // then has to fall back to version 16 to match.
    if (c.drop_version) encoded.erase(encoded.find("v=16$"), 5);
    EXPECT_TRUE(check_password_hash("pass word", encoded)) << encoded;
    EXPECT_FALSE(check_password_hash("pass word!", encoded)) << encoded;
  }
  // Argon2 needs at least 8 KiB per lane, so 64 KiB is enough for two lanes.
  set_password_cost({64, 1, 2});
  auto ours = make_password_hash("pass word");
  set_password_cost(kProductionPasswordCost);
  ASSERT_TRUE(ours);
  EXPECT_EQ(argon2_verify(ours->c_str(), "pass word", 9, Argon2_id), ARGON2_OK) << *ours;
  // A mismatch, and not a decoding error, shows that the library could read the string and
  // rejected only the password.
  EXPECT_EQ(argon2_verify(ours->c_str(), "pass wor", 8, Argon2_id), ARGON2_VERIFY_MISMATCH);
}

#if !defined(__SANITIZE_ADDRESS__)
// The work area is given back to the system after each run: through malloc, glibc kept it in
// the thread's arena once its mmap threshold had grown past it (one 19 MiB block per worker).
TEST(PasswordHash, WorkAreaLeavesNothingInTheHeap) {
  set_password_cost(kProductionPasswordCost);
  const std::size_t before = mallinfo2().arena;
  std::thread worker([] {
    // glibc raises its mmap threshold when a mapped block is freed, so a block kept in the heap
    // would show only from a later round.
    for (int i = 0; i < 3; ++i) {
      auto hash = make_password_hash("password1");
      ASSERT_TRUE(hash);
      EXPECT_TRUE(check_password_hash("password1", *hash));
    }
  });
  worker.join();
  // One run needs 19456 KiB, which is 19 MiB, so a single block left behind would exceed the 4 MiB
  // allowed here.
  EXPECT_LT(mallinfo2().arena - before, std::size_t{4} << 20);
}
#endif

TEST(PasswordHash, DummyHashHasTheCurrentCostAndMatchesNothing) {
  // A cost unlike the production one shows that the dummy follows the setting.
  set_password_cost({16, 1, 1});
  const std::string dummy = dummy_password_hash();
  EXPECT_TRUE(dummy.starts_with("$argon2id$v=19$m=16,t=1,p=1$")) << dummy;
  EXPECT_FALSE(check_password_hash("", dummy));
  EXPECT_FALSE(check_password_hash("password1", dummy));
  set_password_cost(kProductionPasswordCost);
  EXPECT_TRUE(dummy_password_hash().starts_with("$argon2id$v=19$m=19456,t=2,p=1$"));
}

}  // namespace
}  // namespace rv::app
