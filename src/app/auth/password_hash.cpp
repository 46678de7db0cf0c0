#include "app/auth/password_hash.hpp"

#include <argon2.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "storage/random_bytes.hpp"

namespace rv::app {
namespace {

constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;

std::atomic<std::uint32_t> g_m_kib{kProductionPasswordCost.m_kib};
std::atomic<std::uint32_t> g_t{kProductionPasswordCost.t};
std::atomic<std::uint32_t> g_p{kProductionPasswordCost.p};

std::optional<argon2_type> type_of(std::string_view phc) {
  if (phc.starts_with("$argon2id$")) return Argon2_id;
  if (phc.starts_with("$argon2i$")) return Argon2_i;
  if (phc.starts_with("$argon2d$")) return Argon2_d;
  return std::nullopt;
}

}  // namespace

PasswordCost password_cost() {
  return {g_m_kib.load(), g_t.load(), g_p.load()};
}

void set_password_cost(PasswordCost cost) {
  g_m_kib.store(cost.m_kib);
  g_t.store(cost.t);
  g_p.store(cost.p);
}

storage::CryptoResult<std::string> make_password_hash(std::string_view password) {
  const PasswordCost cost = password_cost();
  std::array<std::uint8_t, kSaltBytes> salt{};
  // The system's random source does not fail once the system is up.
  if (!storage::fill_random(salt)) std::abort();
  const std::size_t encoded_len =
      argon2_encodedlen(cost.t, cost.m_kib, cost.p, kSaltBytes, kHashBytes, Argon2_id);
  std::string encoded(encoded_len, '\0');
  const int rc = argon2id_hash_encoded(cost.t, cost.m_kib, cost.p, password.data(),
                                       password.size(), salt.data(), salt.size(), kHashBytes,
                                       encoded.data(), encoded.size());
  if (rc != ARGON2_OK) return std::unexpected(storage::CryptoError::hash(argon2_error_message(rc)));
  encoded.resize(encoded.find('\0') == std::string::npos ? encoded.size() : encoded.find('\0'));
  return encoded;
}

bool check_password_hash(std::string_view password, std::string_view phc) {
  const std::optional<argon2_type> type = type_of(phc);
  if (!type) return false;
  const std::string encoded(phc);  // the library wants a terminated string
  return argon2_verify(encoded.c_str(), password.data(), password.size(), *type) == ARGON2_OK;
}

std::string dummy_password_hash() {
  const PasswordCost cost = password_cost();
  // Fixed salt and output (16 and 32 bytes in unpadded base64); no password produces them.
  return fmt::format("$argon2id$v=19$m={},t={},p={}$ZHVtbXktc2FsdC1ydjAxMg$"
                     "ZHVtbXktaGFzaC1vcnZhbnRhLWNyZXN0LXNpZ24taW4",
                     cost.m_kib, cost.t, cost.p);
}

}  // namespace rv::app
