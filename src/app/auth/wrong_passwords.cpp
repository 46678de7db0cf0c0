/*
 * Keeps a count of consecutive wrong passwords per token and drops the session when the limit is
 * reached. count_wrong_password takes g_mutex while it holds the sessions lock, so code that holds
 * g_mutex must not ask for the sessions lock.
 */
#include "app/auth/wrong_passwords.hpp"

#include <map>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "app/auth/sessions.hpp"
#include "app/base/guards.hpp"
#include "app/base/transaction.hpp"
#include "domain/try.hpp"
#include "storage/audit.hpp"

namespace rv::app {
namespace {

std::mutex g_mutex;
// The transparent comparator lets find take a string_view without building a string.
std::map<std::string, int, std::less<>> g_failures;

// Returns the count with this one included: the fifth call gives 5, which is no longer below
// kMaxWrongPasswords.
int note_wrong_password(std::string_view token) {
  std::lock_guard lock(g_mutex);
  auto it = g_failures.find(token);
  if (it == g_failures.end()) it = g_failures.emplace(std::string(token), 0).first;
  return ++it->second;
}

}  // namespace

AppError count_wrong_password(AppState& app, std::string_view token,
                              const storage::RowId& user_id, AppError wrong) {
  {
    auto sessions = lock_sessions(app);
    if (!sessions) return sessions.error();
    // Counted only while the session lives, so a session ended meanwhile leaves no count.
    if (!find_session(**sessions, token) || note_wrong_password(token) < kMaxWrongPasswords) {
      return wrong;
    }
    (*sessions)->erase(std::string(token));
    forget_wrong_passwords(token);
  }
  auto written = write_audit_note(
      app, {user_id, "auth.session_ended", std::nullopt, nlohmann::json{{"reason", "wrong_passwords"}}});
  // The session is already gone here; a failed audit write changes only the answer.
  if (!written) return std::move(written).error();
  return AppError::unauthenticated("Please sign in");
}

void forget_wrong_passwords(std::string_view token) {
  std::lock_guard lock(g_mutex);
  auto it = g_failures.find(token);
  if (it != g_failures.end()) g_failures.erase(it);
}

}  // namespace rv::app
