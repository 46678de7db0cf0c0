/*
 * Drives sign-in, unlock, sign-out and the password change through the app's calls, then reads the
 * stored account, the audit log and the sessions to see what they left behind. Tests of exact time
 * limits pass their own clock to login_at and require_session_at; the rest use the real one. Two
 * separate limits on wrong passwords are pinned down: one in the account's row for sign-in, and
 * one for a signed-in session, shared by the lock screen, the password change and the ownership
 * transfer.
 */
#include "app/auth/sign_in.hpp"

#include <gtest/gtest.h>

#include <barrier>
#include <thread>
#include <vector>

#include "app/auth/access.hpp"
#include "app/auth/auth_test_fixture.hpp"
#include "app/auth/ownership.hpp"
#include "app/auth/passwords.hpp"
#include "app/auth/session_info.hpp"
#include "domain/dates.hpp"

namespace rv::app {
namespace {

using storage::User;
using testing::AccountSpec;
using testing::AuthTest;

// Each test starts with one account, asha, whose password is password1 and whose four permissions
// are those of a cashier.
class SignInTest : public AuthTest {
 protected:
  void SetUp() override {
    AuthTest::SetUp();
    cashier_ = add_account(AccountSpec("asha"));
  }
  storage::RowId cashier_;
};

// One sign-in try and the state it must leave in the account's row. Times are offsets from the
// start of the sequence, so the same table can run at any start.
struct Attempt {
  std::int64_t at;  // ms after the sequence's start
  bool right;
  std::optional<ErrorKind> refused;  // none: signed in
  std::int64_t attempts_after;
  std::optional<std::int64_t> locked_until_after;  // ms after the start
};

struct Sequence {
  const char* name;
  std::vector<Attempt> attempts;
};

constexpr auto U = ErrorKind::Unauthenticated;
constexpr auto L = ErrorKind::Locked;

// Runs each table from a clean row and checks the answer and the row after every try. In the
// second one, four wrong tries at 0 store 1 to 4, the fifth at 10 stores 0 and a lock-out until 10
// + 300'000 = 300'010, so the right password fails at 300'009 and works at 300'010.
TEST_F(SignInTest, AttemptSequences) {
  const std::vector<Sequence> sequences = {
      {"four wrong, then right",
       {{0, false, U, 1, {}}, {1, false, U, 2, {}}, {2, false, U, 3, {}}, {3, false, U, 4, {}},
        {4, true, {}, 0, {}}}},
      {"the fifth wrong locks for exactly 300000 ms",
       {{0, false, U, 1, {}}, {0, false, U, 2, {}}, {0, false, U, 3, {}}, {0, false, U, 4, {}},
        {10, false, U, 0, 300'010}, {300'009, true, L, 0, 300'010}, {300'010, true, {}, 0, {}}}},
      {"a sixth wrong password while locked writes nothing",
       {{0, false, U, 1, {}}, {0, false, U, 2, {}}, {0, false, U, 3, {}}, {0, false, U, 4, {}},
        {0, false, U, 0, 300'000}, {1, false, L, 0, 300'000}}},
      {"after the lock-out one wrong password counts from 1 again",
       {{0, false, U, 1, {}}, {0, false, U, 2, {}}, {0, false, U, 3, {}}, {0, false, U, 4, {}},
        {0, false, U, 0, 300'000}, {300'000, false, U, 1, {}}, {300'001, true, {}, 0, {}}}},
  };
  std::int64_t start = 1'700'000'000'000;
  for (const Sequence& seq : sequences) {
    SCOPED_TRACE(seq.name);
    sql("UPDATE users SET failed_attempts = 0, locked_until = NULL");
    const std::int64_t version = stored(cashier_).version;
    for (std::size_t i = 0; i < seq.attempts.size(); ++i) {
      const Attempt& a = seq.attempts[i];
      SCOPED_TRACE(i);
      auto result = login_at(app(), "asha", a.right ? "password1" : "wrong-pass", start + a.at);
      if (a.refused) {
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind, *a.refused);
        EXPECT_EQ(result.error().message, *a.refused == L
                                              ? "Too many wrong attempts. Try again in 5 minutes."
                                              : "Wrong username or password");
      } else {
        ASSERT_TRUE(result) << result.error().message;
      }
      const User u = stored(cashier_);
      EXPECT_EQ(u.failed_attempts, a.attempts_after);
      EXPECT_EQ(u.locked_until, a.locked_until_after ? std::optional(start + *a.locked_until_after)
                                                     : std::nullopt);
      EXPECT_EQ(u.version, version);  // sign-in bookkeeping never makes an edit stale
    }
    // Moves far past the longest offset, 300'010, so no sequence runs at a time an earlier one
    // used.
    start += 10'000'000;
  }
}

// Five wrong sign-ins start together while the password check holds no lock, so several may read
// the account before any failure is stored. All five must still be counted: were the new count
// worked out from that early read, two tries could both store 1 and the lock-out would come late.
// The fifth sets it, and the right password is then refused.
TEST_F(SignInTest, WrongPasswordsAtTheSameTimeAllCount) {
  // A cost that makes the checks overlap for real.
  set_password_cost({4096, 1, 1});
  // Remade after the cost is set, so checking the stored hash takes that heavier work.
  sql("UPDATE users SET password_hash = ?1", *make_password_hash("password1"));
  constexpr int kThreads = 5;
  std::barrier start(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&] {
      start.arrive_and_wait();
      (void)login(app(), "asha", "wrong-pass");
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(audit_count("auth.login_failed"), kThreads);
  EXPECT_TRUE(stored(cashier_).locked_until.has_value());
  auto right = login(app(), "asha", "password1");
  ASSERT_FALSE(right);
  EXPECT_EQ(right.error().kind, ErrorKind::Locked);
}

// The tab and blanks around the name and its capitals make no difference, while the password's
// outer blanks are part of it: without them the same sign-in fails.
TEST_F(SignInTest, NameIsTrimmedAndLowerCasedPasswordIsNot) {
  add_account(AccountSpec("ravi").with_password(" spaced pw "));
  EXPECT_TRUE(login(app(), "  RaVi\t", " spaced pw "));
  auto trimmed = login(app(), "ravi", "spaced pw");
  ASSERT_FALSE(trimmed);
  EXPECT_EQ(trimmed.error().message, "Wrong username or password");
}

TEST_F(SignInTest, UnknownNameWritesNothing) {
  const auto audits = count("SELECT count(*) FROM audit_log");
  const auto changes = count("SELECT count(*) FROM change_log");
  auto result = login(app(), "nobody", "password1");
  ASSERT_FALSE(result);
  // The same words as for a known name with a wrong password, so the answer does not tell which
  // names exist.
  EXPECT_EQ(result.error(), AppError::unauthenticated("Wrong username or password"));
  EXPECT_EQ(count("SELECT count(*) FROM audit_log"), audits);
  EXPECT_EQ(count("SELECT count(*) FROM change_log"), changes);
}

// A disabled account still has its wrong passwords counted and answers them like an active one.
// The right password gives the disabled answer but leaves the count at 1, because login returns
// before the write that would reset it.
TEST_F(SignInTest, DisabledAccount) {
  const auto id = add_account(AccountSpec("off").inactive());
  auto wrong = login(app(), "off", "nope-nope");
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().message, "Wrong username or password");
  EXPECT_EQ(stored(id).failed_attempts, 1);
  EXPECT_EQ(audit_count("auth.login_failed"), 1);
  auto right = login(app(), "off", "password1");
  ASSERT_FALSE(right);
  EXPECT_EQ(right.error(), AppError::forbidden("This account is disabled"));
  EXPECT_EQ(stored(id).failed_attempts, 1);
  EXPECT_EQ(audit_count("auth.login"), 0);
}

TEST_F(SignInTest, SessionInfoAndTwoSessionsSideBySide) {
  auto first = login(app(), "asha", "password1");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->token.size(), 64u);
  EXPECT_EQ(first->token.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_FALSE(first->user.last_login_at);  // the user as read before this sign-in
  EXPECT_EQ(first->permissions.size(), 4u);
  auto second = login(app(), "asha", "password1");
  ASSERT_TRUE(second);
  EXPECT_NE(first->token, second->token);
  EXPECT_TRUE(second->user.last_login_at);
  EXPECT_TRUE(current_user(app(), first->token));
  EXPECT_TRUE(current_user(app(), second->token));

  // A token of 64 hex digits all but surely contains a letter, so its upper-case copy is a
  // different key and must be unknown.
  std::string upper = first->token;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(current_user(app(), upper).error().message, "Please sign in");

  ASSERT_TRUE(logout(app(), first->token));
  EXPECT_EQ(current_user(app(), first->token).error(), AppError::unauthenticated("Please sign in"));
  EXPECT_TRUE(current_user(app(), second->token));
  EXPECT_EQ(audit_count("auth.logout"), 1);
  EXPECT_TRUE(logout(app(), first->token));  // unknown: null, nothing written
  EXPECT_TRUE(logout(app(), ""));
  EXPECT_TRUE(lock_session(app(), "no-such-token"));
  EXPECT_EQ(audit_count("auth.logout"), 1);
}

TEST_F(SignInTest, IdleLockAndUnlock) {
  // The real time is used as the start because unlock reads the real clock itself, and
  // current_user is given no time.
  const std::int64_t t = domain::now_ms();
  auto info = login_at(app(), "asha", "password1", t);
  ASSERT_TRUE(info);
  const std::string& token = info->token;
  EXPECT_TRUE(require_session_at(app(), token, t + 300'000));  // default 5 idle minutes
  // Counted from the accepted call at t + 300'000, this one comes 300'001 ms later, one more than
  // the five minutes allowed.
  auto idle = require_session_at(app(), token, t + 600'001);
  ASSERT_FALSE(idle);
  EXPECT_EQ(idle.error(), AppError::locked("Screen locked — enter your password"));
  // The real clock is still close to t, far from the idle limit, so this shows that the idle
  // refusal left the session locked.
  EXPECT_EQ(current_user(app(), token).error().kind, ErrorKind::Locked);

  auto wrong = unlock(app(), token, "nope-nope");
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error(), AppError::unauthenticated("Wrong password"));
  EXPECT_EQ(audit_count("auth.unlock_failed"), 1);
  EXPECT_EQ(stored(cashier_).failed_attempts, 0);

  auto right = unlock(app(), token, "password1");
  ASSERT_TRUE(right);
  EXPECT_EQ(right->token, token);
  EXPECT_TRUE(current_user(app(), token));
  EXPECT_TRUE(lock_session(app(), token));
  EXPECT_EQ(current_user(app(), token).error().kind, ErrorKind::Locked);
  EXPECT_EQ(unlock(app(), "unknown", "password1").error(), AppError::unauthenticated("Please sign in"));
}

TEST_F(SignInTest, FiveWrongUnlocksInARowEndTheSession) {
  const std::string token = sign_in("asha");
  ASSERT_TRUE(lock_session(app(), token));
  for (int i = 1; i < 5; ++i) {
    EXPECT_EQ(unlock(app(), token, "nope-nope").error().message, "Wrong password");
  }
  ASSERT_TRUE(unlock(app(), token, "password1"));  // a right one resets the run
  ASSERT_TRUE(lock_session(app(), token));
  for (int i = 1; i < 5; ++i) {
    EXPECT_EQ(unlock(app(), token, "nope-nope").error().message, "Wrong password");
  }
  EXPECT_EQ(unlock(app(), token, "nope-nope").error(), AppError::unauthenticated("Please sign in"));
  EXPECT_EQ(sessions_of(cashier_), 0u);
  // The ended session's token is unknown, so unlock returns before the password is looked at and
  // writes no audit entry. That leaves 4 + 4 + 1 = 9 failures below.
  EXPECT_EQ(unlock(app(), token, "password1").error().message, "Please sign in");
  EXPECT_EQ(audit_count("auth.unlock_failed"), 9);
}

// The own password asked for at the lock screen, by the password change and by the ownership
// transfer: wrong ones in a row share one limit, so no screen allows unlimited guesses.
TEST_F(SignInTest, WrongPasswordsInsideASessionShareOneLimit) {
  const auto boss = add_account(AccountSpec("boss").as(domain::Role::Admin).owner());
  const auto heir = add_account(AccountSpec("heir").as(domain::Role::Admin));
  const std::string token = sign_in("boss");
  const std::string other = sign_in("boss");
  const AppError change_refused = AppError::validation("Current password is wrong");
  const AppError transfer_refused = AppError::validation("Your password is wrong");
  const AppError unlock_refused = AppError::unauthenticated("Wrong password");
  auto change = [&](std::string current, std::string next) {
    return guarded(token, std::nullopt, [&](const Actor& a) { return change_password(app(), a, {current, next}); });
  };
  auto wrong_change = [&] { return change("nope-nope", "new-pass-1").error(); };
  auto wrong_transfer = [&] {
    return guarded(token, Permission::UsersManage, [&](const Actor& a) {
             return transfer_ownership(app(), a, TransferArgs{heir, "nope-nope"});
           }).error();
  };
  auto wrong_unlock = [&] { return unlock(app(), token, "nope-nope").error(); };

  // Two rounds of two make four wrong passwords, one short of the limit, each answered in the
  // words of its own screen.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(wrong_change(), change_refused);
    EXPECT_EQ(wrong_transfer(), transfer_refused);
  }
  ASSERT_TRUE(change("password1", "password2"));  // ends the run
  // The count restarts at 1 here and reaches 4 across three different calls. The unlock counts
  // although the screen is not locked.
  EXPECT_EQ(wrong_transfer(), transfer_refused);
  EXPECT_EQ(wrong_unlock(), unlock_refused);
  EXPECT_EQ(wrong_change(), change_refused);
  EXPECT_EQ(wrong_transfer(), transfer_refused);
  EXPECT_EQ(audit_count("auth.session_ended"), 0);

  // The fifth in a row ends the session, and the answer changes from the screen's own refusal to
  // the sign-in one.
  EXPECT_EQ(wrong_change(), AppError::unauthenticated("Please sign in"));
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action = 'auth.session_ended' AND "
                  "user_id = ?1 AND entity IS NULL AND "
                  "json_extract(detail, '$.reason') = 'wrong_passwords'",
                  boss.text()),
            1);
  EXPECT_EQ(change("password2", "password3").error().message,
            "Please sign in");
  EXPECT_EQ(sessions_of(boss), 1u);  // the other session was not the one guessing
  EXPECT_TRUE(current_user(app(), other));
  EXPECT_TRUE(stored(boss).is_owner);
  EXPECT_EQ(stored(boss).failed_attempts, 0);  // sign-in keeps its own count
  EXPECT_FALSE(sign_in("boss", "password2").empty());
}

TEST_F(SignInTest, TemporaryPasswordAllowsOnlyThePasswordChange) {
  const auto id = add_account(AccountSpec("newbie").temporary_password());
  const std::string token = sign_in("newbie");
  auto info = current_user(app(), token);
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->user.must_change_pw);
  EXPECT_EQ(require_permission(app(), token, Permission::CustomersRead).error(),
            AppError::forbidden("Change your password first"));
  EXPECT_EQ(require_settled_session(app(), token).error().message, "Change your password first");

  auto change = [&](std::string current, std::string next) {
    return guarded(token, std::nullopt, [&](const Actor& a) { return change_password(app(), a, {current, next}); });
  };
  // Both arguments are bad here, which shows that the length is checked first. The next call has a
  // long enough password and fails on the current one; the call after that gets the current one
  // right, and password1, nine characters long, is refused only for being the temporary one.
  EXPECT_EQ(change("wrong-current", "short").error(),
            AppError::validation("password must be at least 8 characters"));
  EXPECT_EQ(change("wrong-current", "long enough").error(),
            AppError::validation("Current password is wrong"));
  EXPECT_EQ(change("password1", "password1").error(),
            AppError::validation("Choose a new password, not the temporary one"));
  // Unlike a sign-in, a password change counts as an edit and moves the version by one.
  const auto version = stored(id).version;
  ASSERT_TRUE(change("password1", "long enough"));
  EXPECT_FALSE(stored(id).must_change_pw);
  EXPECT_EQ(stored(id).version, version + 1);
  EXPECT_EQ(audit_count("auth.password_changed"), 1);
  // A password of one's own choosing may be set again.
  EXPECT_TRUE(change("long enough", "long enough"));
  // The session from before the change now passes the permission guard without a new sign-in.
  EXPECT_TRUE(require_permission(app(), token, Permission::CustomersRead));
  EXPECT_TRUE(login(app(), "newbie", "long enough"));
}

TEST_F(SignInTest, PermissionGuard) {
  add_account(AccountSpec("stock").as(domain::Role::Store));
  const std::string token = sign_in("stock");
  EXPECT_TRUE(require_permission(app(), token, Permission::CustomersRead));
  EXPECT_EQ(require_permission(app(), token, Permission::CustomersWrite).error(),
            AppError::forbidden("You don't have permission to do this"));
  ASSERT_TRUE(lock_session(app(), token));
  // The session comes first: locked, whatever the roles allow.
  EXPECT_EQ(require_permission(app(), token, Permission::AuditRead).error().kind, ErrorKind::Locked);
}

TEST_F(SignInTest, RemovedAccountAnswersUserNotFound) {
  const std::string token = sign_in("asha");
  // Marking the row directly leaves the session in the table, so it is the look-up of the account
  // that refuses.
  sql("UPDATE users SET deleted_at = 1 WHERE id = ?1", cashier_.text());
  EXPECT_EQ(current_user(app(), token).error(), AppError::not_found("user not found"));
}

}  // namespace
}  // namespace rv::app
