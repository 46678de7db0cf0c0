/*
 * Makes session tokens and finds or removes the entries of the sessions table. Ending an account's
 * sessions walks the whole table under its lock, as entries are keyed by token and not by user.
 */
#include "app/auth/sessions.hpp"

#include <array>
#include <cstdint>
#include <cstdlib>

#include "app/auth/wrong_passwords.hpp"
#include "app/base/guards.hpp"
#include "domain/try.hpp"
#include "storage/encoding.hpp"
#include "storage/random_bytes.hpp"

namespace rv::app {

std::string new_session_token() {
  std::array<std::uint8_t, 32> bytes{};
  // The system's random source does not fail once the system is up.
  if (!storage::fill_random(bytes)) std::abort();
  return storage::hex_encode(bytes);
}

Session* find_session(SessionTable& sessions, std::string_view token) {
  auto it = sessions.find(token);
  return it == sessions.end() ? nullptr : &it->second;
}

std::vector<domain::Role> copy_role_list(const std::vector<domain::Role>& roles) {
  return std::vector<domain::Role>(roles.begin(), roles.end());
}

AppResult<void> end_user_sessions(AppState& app, const storage::RowId& user_id) {
  RV_ASSIGN(SessionsGuard sessions, lock_sessions(app));
  for (auto it = sessions->begin(); it != sessions->end();) {
    if (it->second.user_id == user_id) {
      // Comes before the erase, which frees the token this call is given.
      forget_wrong_passwords(it->first);
      // Gives the next entry, so the loop steps forward itself only when nothing was removed.
      it = sessions->erase(it);
    } else {
      ++it;
    }
  }
  return {};
}

}  // namespace rv::app
