/*
 * Checks the reset code against fixed answers, then plays the exchange through the app: provision,
 * challenge, code, reset. code_for stands in for the support desk but calls the program's own
 * expected_reset_code, so the round trips would not notice a changed formula; KnownAnswers is what
 * pins it. A reset can succeed only after provision and a fresh challenge, and each attempt uses
 * that challenge up. The tests therefore draw a new one wherever they need a code to be judged.
 */
#include "app/auth/support_reset.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "app/auth/auth_test_fixture.hpp"
#include "storage/digest.hpp"

namespace rv::app {
namespace {

using domain::Role;
using storage::User;
using testing::AccountSpec;

// Both go into the first known answer below, so changing either one changes the expected code.
constexpr std::string_view kSecret = "test-support-secret";
constexpr std::string_view kShopId = "SHOP-0001";

TEST(ResetCode, KnownAnswers) {
  // Worked out apart from the program: HMAC-SHA-256 over identifier, "RVRESET" and the
  // challenge, base32 of its first 7 bytes, first 10 characters.
  EXPECT_EQ(expected_reset_code(storage::as_bytes(kSecret), kShopId, "ABCDEFGH"), "FUFN27M44K");
  const std::string long_key(100, 'k');  // hashed first, as HMAC's keys above 64 bytes are
  // Covers an empty identifier as well, and a challenge that is normalized to "ZZZZ2222" before it
  // enters the MAC.
  EXPECT_EQ(expected_reset_code(storage::as_bytes(long_key), "", "zzzz-2222"), "IETVESWZUM");
  EXPECT_EQ(normalize_reset_code(" ab-c 9é_Z"), "ABC9Z");
}

class SupportResetTest : public testing::AuthTest {
 protected:
  // A failing ASSERT leaves just this helper, not the test that called it, which then goes on
  // without the keys.
  void provision() {
    ASSERT_TRUE(app().secrets->store_secret(kSupportSecretName, storage::as_bytes(kSecret)));
    ASSERT_TRUE(app().secrets->store_secret(kSupportIdName, storage::as_bytes(kShopId)));
  }
  // ASSERT macros need a function returning void, so a failure is recorded with EXPECT and the
  // test carries on with an empty challenge.
  std::string challenge() {
    auto c = reset_challenge(app());
    EXPECT_TRUE(c.has_value()) << (c ? "" : c.error().message);
    return c ? *c : std::string();
  }
  std::string code_for(std::string_view c) {
    return expected_reset_code(storage::as_bytes(kSecret), kShopId, c);
  }
  AppResult<void> reset(std::string username, std::string code, std::string password = "brand-new-1") {
    // Filled by position, and all three fields are strings: a changed order in ResetAdminArgs
    // would still compile here.
    return reset_admin_by_code(app(), {std::move(username), std::move(code), std::move(password)});
  }
};

TEST_F(SupportResetTest, WithoutTheSupportSecretBothCommandsRefuse) {
  EXPECT_EQ(reset_challenge(app()).error(), AppError::validation(std::string(kResetNotSetUp)));
  // No challenge is pending either, so this also shows that the missing keys are reported first.
  EXPECT_EQ(reset("admin", "AAAAAAAAAA").error(), AppError::validation(std::string(kResetNotSetUp)));
  EXPECT_EQ(audit_count("auth.reset_failed"), 0);
}

TEST_F(SupportResetTest, TheRightCodeResetsADisabledLockedAdminAndEndsItsSessions) {
  provision();
  const auto owner = add_account(AccountSpec("admin").as(Role::Admin).owner());
  // Opens a session so that the count of 0 further down proves the reset ended it.
  sign_in("admin");
  // Puts the account into everything a reset has to undo at once: disabled, locked out after
  // failed attempts, and due for a password change.
  sql("UPDATE users SET active = 0, failed_attempts = 3, locked_until = 99999999999999, must_change_pw = 1");

  const std::string c = challenge();
  ASSERT_EQ(c.size(), 8u);
  ASSERT_EQ(c.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ234567"), std::string::npos) << c;
  std::string typed = code_for(c);
  for (char& ch : typed) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  // The code as a person might type it: "FUFN27M44K" would become "fufn2 - 7m44k", which
  // normalize_reset_code turns back into the original.
  typed.insert(5, " - ");
  ASSERT_TRUE(reset(" Admin", typed)) << "lower case, a dash and the name as typed";

  const User user = stored(owner);
  EXPECT_TRUE(user.active);
  EXPECT_TRUE(user.is_owner);
  EXPECT_FALSE(user.must_change_pw);
  EXPECT_EQ(user.failed_attempts, 0);
  EXPECT_FALSE(user.locked_until);
  EXPECT_EQ(sessions_of(owner), 0u);
  // user_id is NULL because nobody is signed in during a reset; the account concerned is named by
  // the entity columns instead.
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action = 'auth.admin_reset' AND user_id IS NULL "
                  "AND entity = 'users' AND entity_id = ?1 AND detail = '{}'",
                  owner.text()),
            1);
  sign_in("admin", "brand-new-1");
  // The code is still the right one for c, so the refusal shows that success spends the challenge
  // too.
  EXPECT_EQ(reset("admin", code_for(c)).error(), AppError::validation("Generate a new challenge first"));
}

TEST_F(SupportResetTest, EveryRefusalSpendsTheChallenge) {
  provision();
  add_account(AccountSpec("admin").as(Role::Admin).owner());
  add_account(AccountSpec("meera").as(Role::Pharmacist, {Role::Store}));
  struct Case {
    const char* what;
    std::string username;
    bool right_code;
    std::string code_suffix;  // added to the right code
    std::string password;
    AppError refused;
  };
  const AppError wrong = AppError::validation("Reset code is wrong — generate a new challenge and try again");
  // The third case has both a wrong code and an unknown name and expects the message about the
  // code, which fixes the order of the two checks.
  const std::vector<Case> cases = {
      {"nine characters", "admin", true, "-", "brand-new-1", wrong},
      {"eleven characters", "admin", true, "A", "brand-new-1", wrong},
      {"a wrong code for an unknown name", "nobody", false, "", "brand-new-1", wrong},
      {"a short password", "admin", true, "", "seven77", AppError::validation("password must be at least 8 characters")},
      {"an unknown name", "nobody", true, "", "brand-new-1", AppError::validation("No such user")},
      {"not an admin", "meera", true, "", "brand-new-1", AppError::validation("Phone reset is only for admin accounts")},
  };
  std::int64_t wrong_codes = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string ch = challenge();
    std::string code = c.right_code ? code_for(ch) : std::string("AAAAAAAAAA");
    // Here "-" is an instruction, not text: it drops the last character to make nine. Appended as
    // a real dash it would be removed by normalizing, and the code would be right after all.
    if (c.code_suffix == "-") {
      code.pop_back();
    } else {
      code += c.code_suffix;
    }
    EXPECT_EQ(reset(c.username, code, c.password).error(), c.refused);
    if (c.refused == wrong) ++wrong_codes;
    // Tried again with the right code, so that only the spent challenge can be the reason for the
    // refusal.
    EXPECT_EQ(reset(c.username, code_for(ch), c.password).error(),
              AppError::validation("Generate a new challenge first"));
  }
  // Three of the six cases. The second attempts add nothing, since without a challenge they stop
  // before the code is compared.
  EXPECT_EQ(audit_count("auth.reset_failed"), wrong_codes);
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action = 'auth.reset_failed' AND user_id IS NULL "
                  "AND entity IS NULL AND detail = '{}'"),
            wrong_codes);
  EXPECT_EQ(audit_count("auth.admin_reset"), 0);
  sign_in("admin");  // unchanged
}

TEST_F(SupportResetTest, OnlyTheLatestChallengeCounts) {
  provision();
  add_account(AccountSpec("admin").as(Role::Admin).owner());
  EXPECT_EQ(reset("admin", "AAAAAAAAAA").error(), AppError::validation("Generate a new challenge first"));
  const std::string first = challenge();
  // Two draws of 40 random bits can coincide, and then the first code would be right; the loop
  // below draws until they differ.
  std::string second = challenge();
  while (second == first) second = challenge();
  EXPECT_EQ(reset("admin", code_for(first)).error(),
            AppError::validation("Reset code is wrong — generate a new challenge and try again"));
  // The wrong code has emptied the slot; the check inside the helper shows that a new challenge
  // can still be had.
  challenge();
}

}  // namespace
}  // namespace rv::app
