/*
 * Checks the session check and the locks against a real migrated database. Each test puts sessions
 * straight into the table and passes its own clock values, so the idle boundary is exact to the
 * millisecond. The helpers take and release the locks themselves, so a test must not hold the same
 * lock when it calls them.
 */
#include "app/base/guards.hpp"

#include <stdexcept>

#include <gtest/gtest.h>

#include "app/base/test_app_state.hpp"
#include "storage/meta.hpp"
#include "test_support/temp_dir.hpp"

namespace rv::app {
namespace {

class Guards : public ::testing::Test {
 protected:
  void SetUp() override { app = testing::make_test_app_state(dir.path()); }

  void store_settings(std::string_view text) {
    auto db = lock_db(*app);
    ASSERT_TRUE(db);
    // The first star opens the result, the second the guard. The lock is released on return,
    // before the test makes its next call.
    ASSERT_TRUE(storage::meta_set(**db, kSettingsMetaKey, text));
  }

  // The returned reference outlives the lock: a std::map entry stays in place until it is erased,
  // and no other thread touches the table here.
  Session& add_session(const std::string& token, std::int64_t last_seen) {
    auto sessions = lock_sessions(*app);
    Session session;
    session.user_id = storage::new_row_id();
    session.role = domain::Role::Pharmacist;
    session.extra_roles = {domain::Role::Cashier};
    session.last_seen = last_seen;
    return (**sessions)[token] = session;
  }

  // Returns a copy taken under the lock, so a later command does not change what the test
  // compares. An unknown token makes at() throw, which would also poison the sessions lock.
  Session session(const std::string& token) {
    auto sessions = lock_sessions(*app);
    return (*sessions)->at(token);
  }

  // Declared before app, so that the state and its open database are destroyed before the folder
  // object.
  rv::testing::TempDir dir;
  std::shared_ptr<AppState> app;
};

constexpr std::int64_t kT0 = 1'767'225'600'000;
constexpr std::int64_t kFiveMinutes = 300'000;

TEST_F(Guards, IdleLimitIsInclusiveAndLockSticks) {
  store_settings(R"({"idle_minutes":5})");
  add_session("tok", kT0);

  auto at_limit = require_session_at(*app, "tok", kT0 + kFiveMinutes);
  ASSERT_TRUE(at_limit) << at_limit.error().message;
  EXPECT_EQ(session("tok").last_seen, kT0 + kFiveMinutes);

  const std::int64_t seen = kT0 + kFiveMinutes;
  // The accepted call above moved last_seen to seen, so this gap is 300001 ms, one more than the
  // limit.
  auto one_ms_late = require_session_at(*app, "tok", seen + kFiveMinutes + 1);
  ASSERT_FALSE(one_ms_late);
  EXPECT_EQ(one_ms_late.error(), AppError::locked("Screen locked — enter your password"));
  EXPECT_TRUE(session("tok").locked);
  EXPECT_EQ(session("tok").last_seen, seen);  // a refusal does not move last_seen

  // Locked for every later command, even one sent at once.
  auto at_once = require_session_at(*app, "tok", seen + 1);
  ASSERT_FALSE(at_once);
  EXPECT_EQ(at_once.error().kind, ErrorKind::Locked);
  EXPECT_EQ(session("tok").last_seen, seen);
}

TEST_F(Guards, ActorCarriesTheUserAndIdentity) {
  const Session& added = add_session("tok", kT0);
  const auto user = added.user_id;
  auto actor = require_session_at(*app, "tok", kT0 + 1);
  ASSERT_TRUE(actor);
  EXPECT_EQ(actor->user_id, user);
  EXPECT_EQ(actor->role, domain::Role::Pharmacist);
  EXPECT_EQ(actor->extra_roles, std::vector{domain::Role::Cashier});
  EXPECT_EQ(actor->identity.org_id, app->identity.org_id);
  EXPECT_EQ(actor->identity.device_id, app->identity.device_id);
  EXPECT_EQ(actor->identity.created_by, user);
  // The user is stamped on the actor's copy of the identity; the shared one must stay without a
  // user, since every session reads it.
  EXPECT_FALSE(app->identity.created_by);
}

TEST_F(Guards, UnknownTokensAskToSignIn) {
  add_session("Tok", kT0);
  // An empty token, one in another case and one with a trailing space: each differs from the
  // stored key, as no trimming or case folding is done.
  for (const char* token : {"", "tok", "Tok "}) {
    auto refused = require_session_at(*app, token, kT0);
    ASSERT_FALSE(refused) << token;
    EXPECT_EQ(refused.error(), AppError::unauthenticated("Please sign in"));
  }
}

TEST_F(Guards, SettingsDefaultsAndUnreadableText) {
  // Nothing stored, and a stored object without idle_minutes: the default of 5 minutes.
  add_session("tok", kT0);
  // This accepted call moves last_seen to kT0 + 300000, from which the refusal below is counted.
  EXPECT_TRUE(require_session_at(*app, "tok", kT0 + kFiveMinutes));
  store_settings(R"({"shop_name":"Asha Medicals"})");
  auto settings = load_settings(*app);
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->shop_name, "Asha Medicals");
  EXPECT_EQ(settings->idle_minutes, 5u);
  // The gap is 600001 - 300000 = 300001 ms, so the default of 5 minutes refuses it.
  EXPECT_FALSE(require_session_at(*app, "tok", kT0 + 2 * kFiveMinutes + 1));

  store_settings(R"({"idle_minutes":10} trailing)");
  // The session is already locked by now, yet the answer is Internal and not Locked: the settings
  // are read before the token is looked up.
  auto refused = require_session_at(*app, "tok", kT0);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, ErrorKind::Internal);
  EXPECT_TRUE(refused.error().message.starts_with("json: ")) << refused.error().message;
  // The database lock was given back on the failing path.
  EXPECT_TRUE(lock_db(*app));
}

TEST_F(Guards, AbnormalFailureWhileHoldingPoisonsTheLock) {
  // A failure that is handled before the lock is released leaves the lock healthy.
  try {
    auto db = lock_db(*app);
    try {
      throw std::runtime_error("handled inside");
    } catch (const std::runtime_error&) {
    }
  } catch (...) {
  }
  // The inner catch ended the exception before the guard was destroyed, so the count of uncaught
  // exceptions was back at its starting value.
  ASSERT_TRUE(lock_db(*app));

  // The guard is taken with no exception in flight and destroyed with one unwinding; 1 > 0 marks
  // the lock as poisoned.
  EXPECT_THROW(
      {
        auto db = lock_db(*app);
        throw std::runtime_error("fault");
      },
      std::runtime_error);
  auto db = lock_db(*app);
  ASSERT_FALSE(db);
  EXPECT_EQ(db.error(), AppError::internal("database lock poisoned"));
  // Reads run on connections of their own, each on its own snapshot: a poisoned writer does
  // not stop them.
  EXPECT_TRUE(load_settings(*app));

  // Each guarded field has its own flag, so the sessions lock is still healthy here although the
  // database lock is not.
  EXPECT_THROW(
      {
        auto sessions = lock_sessions(*app);
        throw std::runtime_error("fault");
      },
      std::runtime_error);
  EXPECT_EQ(lock_sessions(*app).error(), AppError::internal("session lock poisoned"));

  EXPECT_THROW(
      {
        auto slot = lock_pending_reset(*app);
        throw std::runtime_error("fault");
      },
      std::runtime_error);
  EXPECT_EQ(lock_pending_reset(*app).error(), AppError::internal("lock"));
}

TEST_F(Guards, ExplicitUnlockReleasesForTheNextHolder) {
  auto first = lock_db(*app);
  ASSERT_TRUE(first);
  // Without this release the next lock_db would wait on a mutex that this same thread holds, as
  // first lives until the test ends.
  unlock_db(std::move(*first));
  EXPECT_TRUE(lock_db(*app));
}

}  // namespace
}  // namespace rv::app
