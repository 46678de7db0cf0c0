#include "app/auth/password_hash.hpp"

#include <gtest/gtest.h>

#include <string>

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
  ASSERT_EQ(rest.size(), 22u + 1u + 43u) << *a;
  EXPECT_EQ(rest[22], '$');
  const std::string b64 = rest.substr(0, 22) + rest.substr(23);
  EXPECT_EQ(b64.find_first_not_of(
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"),
            std::string::npos);
  EXPECT_NE(*a, *b);
  EXPECT_TRUE(check_password_hash("correct horse", *a));
  EXPECT_TRUE(check_password_hash("correct horse", *b));
  EXPECT_FALSE(check_password_hash("correct horse ", *a));
}

TEST(PasswordHash, VerifiesWithTheCostStoredInTheString) {
  set_password_cost({8, 1, 1});
  auto cheap = make_password_hash("pässwörd");
  set_password_cost(kProductionPasswordCost);
  ASSERT_TRUE(cheap);
  EXPECT_NE(cheap->find("m=8,t=1,p=1"), std::string::npos);
  EXPECT_TRUE(check_password_hash("pässwörd", *cheap));
}

TEST(PasswordHash, UnreadableStringsVerifyNothing) {
  for (const char* stored : {"", "plain text", "$argon2id$v=19$m=19456,t=2,p=1$", "$2b$12$abc",
                             "$argon2id$v=19$m=19456,t=2,p=1$c2FsdA$!!!"}) {
    SCOPED_TRACE(stored);
    EXPECT_FALSE(check_password_hash("", stored));
    EXPECT_FALSE(check_password_hash("anything", stored));
  }
}

TEST(PasswordHash, DummyHashHasTheCurrentCostAndMatchesNothing) {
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
