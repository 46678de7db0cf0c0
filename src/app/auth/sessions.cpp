#include "app/auth/sessions.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "app/auth/unlock_failures.hpp"
#include "app/frame/guards.hpp"
#include "domain/try.hpp"

namespace rv::app {

std::string new_session_token() {
  std::array<std::uint8_t, 32> bytes{};
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = getrandom(bytes.data() + done, bytes.size() - done, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      std::abort();  // the kernel's random source does not fail once the system is up
    }
    done += static_cast<std::size_t>(got);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  token.reserve(64);
  for (std::uint8_t b : bytes) {
    token.push_back(kHex[b >> 4]);
    token.push_back(kHex[b & 0x0f]);
  }
  return token;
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
      forget_unlock_failures(it->first);
      it = sessions->erase(it);
    } else {
      ++it;
    }
  }
  return {};
}

}  // namespace rv::app
