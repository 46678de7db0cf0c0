/*
 * Makes and checks Argon2id password strings that carry their own algorithm, version, cost and
 * salt. New hashes and the dummy take their cost from process-wide atomics, while a check parses
 * the stored string and repeats the computation with the values found there. Parsing works on a
 * string_view that shrinks from the front as each part is consumed, and any part that does not fit
 * makes the whole string unreadable.
 */
#include "app/auth/password_hash.hpp"

#include <openssl/crypto.h>

#include <array>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "storage/argon2_mapped.hpp"
#include "storage/encoding.hpp"
#include "storage/random_bytes.hpp"

namespace rv::app {
namespace {

// In unpadded base64 these become 22 and 43 characters.
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;

std::atomic<std::uint32_t> g_m_kib{kProductionPasswordCost.m_kib};
std::atomic<std::uint32_t> g_t{kProductionPasswordCost.t};
std::atomic<std::uint32_t> g_p{kProductionPasswordCost.p};

// A stored hash read back: "$argon2{i,d,id}[$v=N]$m=M,t=T,p=P$<salt>$<hash>", both in
// unpadded base64 as libargon2 writes them (a missing version is 0x10, as the library reads it).
struct StoredHash {
  argon2_type type = Argon2_id;
  std::uint32_t version = ARGON2_VERSION_10;
  PasswordCost cost;
  std::vector<std::uint8_t> salt;
  std::vector<std::uint8_t> hash;
};

// Removes the prefix only when it matches. On a mismatch the text is untouched, so the caller can
// try another prefix at the same place.
bool take(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

// Reads the leading digits and leaves the rest: "19$m=8" gives 19 and leaves "$m=8". A missing
// number, a sign or a value beyond 32 bits gives nullopt.
std::optional<std::uint32_t> take_number(std::string_view& text) {
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end == text.data()) return std::nullopt;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return value;
}

std::optional<std::vector<std::uint8_t>> unpadded_base64(std::string_view text) {
  // A leftover single character holds 6 bits, too few for a byte, so no valid encoding has this
  // length.
  if (text.size() % 4 == 1) return std::nullopt;
  std::string padded(text);
  // Pads to a multiple of four: 22 characters get two signs, 43 get one. The outer remainder turns
  // 4 into 0 when the length already fits.
  padded.append((4 - padded.size() % 4) % 4, '=');
  return storage::base64_decode(padded);
}

std::string unpadded_base64(std::span<const std::uint8_t> bytes) {
  std::string text = storage::base64_encode(bytes);
  // For empty text npos + 1 wraps to 0, and erasing from 0 leaves it empty.
  text.erase(text.find_last_not_of('=') + 1);
  return text;
}

std::optional<StoredHash> read_stored_hash(std::string_view text) {
  StoredHash stored;
  // The closing "$" belongs to each prefix, so "$argon2i$" cannot match the start of an argon2id
  // string and the order of the branches does not matter.
  if (take(text, "$argon2id$")) {
    stored.type = Argon2_id;
  } else if (take(text, "$argon2i$")) {
    stored.type = Argon2_i;
  } else if (take(text, "$argon2d$")) {
    stored.type = Argon2_d;
  } else {
    return std::nullopt;
  }
  if (take(text, "v=")) {
    auto version = take_number(text);
    if (!version || !take(text, "$")) return std::nullopt;
    stored.version = *version;
  }
  std::optional<std::uint32_t> m, t, p;
  // The short-circuit chain fixes the order m, t, p and stops at the first part that does not fit;
  // the dereferences below rely on all three being set.
  if (!take(text, "m=") || !(m = take_number(text)) || !take(text, ",t=") ||
      !(t = take_number(text)) || !take(text, ",p=") || !(p = take_number(text)) ||
      !take(text, "$")) {
    return std::nullopt;
  }
  stored.cost = {*m, *t, *p};
  const std::size_t split = text.find('$');
  if (split == std::string_view::npos) return std::nullopt;
  auto salt = unpadded_base64(text.substr(0, split));
  auto hash = unpadded_base64(text.substr(split + 1));
  if (!salt || !hash) return std::nullopt;
  stored.salt = std::move(*salt);
  stored.hash = std::move(*hash);
  return stored;
}

// A view of the same characters without a copy, valid only as long as the text behind it.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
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
  // Read once, so the cost written into the string is the cost the hash was computed with.
  const PasswordCost cost = password_cost();
  std::array<std::uint8_t, kSaltBytes> salt{};
  // The system's random source does not fail once the system is up.
  if (!storage::fill_random(salt)) std::abort();
  std::array<std::uint8_t, kHashBytes> hash{};
  const int rc = storage::argon2_raw_mapped(Argon2_id, ARGON2_VERSION_13, cost.m_kib, cost.t,
                                            cost.p, bytes_of(password), salt, hash);
  if (rc != ARGON2_OK) return std::unexpected(storage::CryptoError::hash(argon2_error_message(rc)));
  return fmt::format("$argon2id$v={}$m={},t={},p={}${}${}", ARGON2_VERSION_13, cost.m_kib,
                     cost.t, cost.p, unpadded_base64(salt), unpadded_base64(hash));
}

bool check_password_hash(std::string_view password, std::string_view phc) {
  const std::optional<StoredHash> stored = read_stored_hash(phc);
  if (!stored) return false;
  // The output length follows the stored hash, so a 24-byte hash is recomputed at 24 bytes
  // although new ones have 32.
  std::vector<std::uint8_t> computed(stored->hash.size());
  const PasswordCost& cost = stored->cost;
  const int rc = storage::argon2_raw_mapped(stored->type, stored->version, cost.m_kib, cost.t,
                                            cost.p, bytes_of(password), stored->salt, computed);
  // The return code is tested first, since a failed run leaves nothing worth comparing.
  // CRYPTO_memcmp takes the same time wherever the bytes differ, so timing does not show how much
  // matched.
  return rc == ARGON2_OK &&
         CRYPTO_memcmp(computed.data(), stored->hash.data(), computed.size()) == 0;
}
std::string dummy_password_hash() {
  // The cost has to follow the current setting, because a check spends whatever cost the string
  // names.
  const PasswordCost cost = password_cost();
  // Fixed salt and output (16 and 32 bytes in unpadded base64); no password produces them.
  return fmt::format("$argon2id$v=19$m={},t={},p={}$ZHVtbXktc2FsdC1ydjAxMg$"
                     "ZHVtbXktaGFzaC1vcnZhbnRhLWNyZXN0LXNpZ24taW4",
                     cost.m_kib, cost.t, cost.p);
}

}  // namespace rv::app
