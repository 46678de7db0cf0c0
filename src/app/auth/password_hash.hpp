#pragma once
// Staff passwords as salted Argon2id PHC strings. Hashing and checking are slow on purpose:
// callers run them with no lock held.
#include <cstdint>
#include <string>
#include <string_view>

#include "storage/crypto_error.hpp"

namespace rv::app {

struct PasswordCost {
  std::uint32_t m_kib = 19456;
  std::uint32_t t = 2;
  std::uint32_t p = 1;
};

// The cost of every stored staff password.
inline constexpr PasswordCost kProductionPasswordCost{};

// The cost new hashes (and the unknown-user dummy) use: the production cost unless a test or
// benchmark lowered it. Thread-safe.
PasswordCost password_cost();
void set_password_cost(PasswordCost cost);

// "$argon2id$v=19$m=…,t=…,p=…$<salt b64>$<hash b64>" with a fresh 16-byte salt and a
// 32-byte output. A library failure is CryptoError::hash with the library's text.
storage::CryptoResult<std::string> make_password_hash(std::string_view password);

// Verifies with the algorithm, version, cost and salt read from the stored string, so a hash
// of another cost still verifies. A string that cannot be read verifies nothing.
bool check_password_hash(std::string_view password, std::string_view phc);

// A well-formed Argon2id string of the current cost that no password matches: checking an
// unknown user name against it costs what a real check costs.
std::string dummy_password_hash();

}  // namespace rv::app
