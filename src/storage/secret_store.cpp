/*
 * Keeps named secrets together as name=hex lines in one keychain item and holds the decoded set in
 * memory. Each public call takes the mutex and runs a _locked method, which first makes sure the
 * cache is loaded; changes go into the cache, and the whole set is then written back, with the
 * cache restored if that write fails. A secret not in the set is looked for in a keychain item of
 * its own name and moved into the set when found. The database key is loaded on top of this, and a
 * new one is made only when no database file exists.
 */
#include "storage/secret_store.hpp"

#include <algorithm>
#include <exception>
#include <system_error>

#include <fmt/core.h>

#include "storage/encoding.hpp"
#include "storage/random_bytes.hpp"

namespace rv::storage {
namespace {

constexpr std::size_t kKeySize = 32;
constexpr std::string_view kPoisoned = "keychain cache poisoned";

// The first malformed UTF-8 sequence, in the words of the item's text decoder: nullopt when
// the bytes are valid UTF-8.
std::optional<std::string> utf8_error(std::span<const std::uint8_t> bytes) {
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    const std::size_t start = i;
    const std::uint8_t first = bytes[i];
    if (first < 0x80) {
      ++i;
      continue;
    }
    auto invalid = [start](int len) {
      return fmt::format("invalid utf-8 sequence of {} bytes from index {}", len, start);
    };
    auto incomplete = [start] {
      return fmt::format("incomplete utf-8 byte sequence from index {}", start);
    };
    auto is_cont = [](std::uint8_t b) { return (b & 0xC0) == 0x80; };
    int width = 0;
    // Bytes 0x80 to 0xC1 and those above 0xF4 cannot start a character, so they keep width 0 and
    // are reported as one bad byte.
    if (first >= 0xC2 && first <= 0xDF) width = 2;
    else if (first >= 0xE0 && first <= 0xEF) width = 3;
    else if (first >= 0xF0 && first <= 0xF4) width = 4;
    if (width == 0) return invalid(1);
    if (i + 1 >= n) return incomplete();
    const std::uint8_t second = bytes[i + 1];
    bool second_ok = false;
    if (width == 2) {
      second_ok = is_cont(second);
    } else if (width == 3) {
      // The second byte has a narrower range after two of the lead bytes: 0xE0 needs at least 0xA0
      // to rule out overlong forms, and 0xED stops at 0x9F to rule out surrogates.
      second_ok = (first == 0xE0 && second >= 0xA0 && second <= 0xBF) ||
                  (first >= 0xE1 && first <= 0xEC && is_cont(second)) ||
                  (first == 0xED && second >= 0x80 && second <= 0x9F) ||
                  (first >= 0xEE && is_cont(second));
    } else {
      // 0xF0 needs at least 0x90, again against overlong forms, and 0xF4 stops at 0x8F because
      // code points end at U+10FFFF.
      second_ok = (first == 0xF0 && second >= 0x90 && second <= 0xBF) ||
                  (first >= 0xF1 && first <= 0xF3 && is_cont(second)) ||
                  (first == 0xF4 && second >= 0x80 && second <= 0x8F);
    }
    if (!second_ok) return invalid(1);
    // k is also the number of good bytes so far: E2 82 41 fails at k = 2 and is reported as a bad
    // sequence of 2 bytes, while E2 82 at the end of the input is incomplete.
    for (int k = 2; k < width; ++k) {
      if (i + static_cast<std::size_t>(k) >= n) return incomplete();
      if (!is_cont(bytes[i + static_cast<std::size_t>(k)])) return invalid(k);
    }
    i += static_cast<std::size_t>(width);
  }
  return std::nullopt;
}

SecretBytes random_key() {
  SecretBytes key(kKeySize);
  fill_random_or_abort(key);
  return key;
}

CryptoError keychain_error(const KeychainFailure& failure) {
  return CryptoError::key_store(failure.message);
}

}  // namespace

// Splits each line at its first equals sign, so "db=00ff" gives the name db and two bytes. Lines
// without the sign or with undecodable hex are skipped, a carriage return at the end is dropped,
// and the last line needs no newline.
std::map<std::string, SecretBytes> parse_secret_lines(std::string_view text) {
  std::map<std::string, SecretBytes> out;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    auto value = hex_decode(line.substr(eq + 1));
    if (!value) continue;
    auto& slot = out[std::string(line.substr(0, eq))];
    // A repeated name gets the later value; the earlier one is wiped before it is replaced.
    wipe(slot);
    slot = std::move(*value);
  }
  return out;
}

// The returned line contains the secret in hex, so the caller has to wipe it, as save_locked does.
std::string format_secret_line(std::string_view name, std::span<const std::uint8_t> value) {
  std::string hex = hex_encode(value);
  std::string line = fmt::format("{}={}\n", name, hex);
  wipe(hex);
  return line;
}

KeychainSecretStore::KeychainSecretStore(std::string service, std::shared_ptr<Keychain> keychain)
    : service_(std::move(service)), keychain_(std::move(keychain)) {}

KeychainSecretStore::~KeychainSecretStore() {
  if (cache_) {
    for (auto& [name, value] : *cache_) wipe(value);
  }
}

CryptoResult<void> KeychainSecretStore::load_locked() {
  // An unset cache_ means not loaded yet, while an empty map means loaded with nothing stored.
  // Failures below leave it unset, so the next call tries the keychain again.
  if (cache_) return {};
  auto item = keychain_->get(service_, kSecretsAccount);
  if (!item) return std::unexpected(keychain_error(item.error()));
  if (!*item) {
    cache_.emplace();
    return {};
  }
  SecretBytes& data = **item;
  if (auto error = utf8_error(data)) {
    wipe(data);
    return std::unexpected(CryptoError::key_store(*error));
  }
  cache_ = parse_secret_lines(
      std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
  wipe(data);
  return {};
}

// Writes the complete set, not just the changed entry, so the cache must be loaded before this is
// called.
CryptoResult<void> KeychainSecretStore::save_locked() {
  std::string text;
  for (const auto& [name, value] : *cache_) {
    std::string line = format_secret_line(name, value);
    text += line;
    wipe(line);
  }
  auto written = keychain_->set(service_, text);
  wipe(text);
  if (!written) return std::unexpected(keychain_error(written.error()));
  return {};
}

CryptoResult<void> KeychainSecretStore::put_and_save_locked(std::string_view name,
                                                            SecretBytes value) {
  std::string key(name);
  std::optional<SecretBytes> previous;
  // The old value is moved out and kept until the save succeeds, because a failed save has to put
  // it back.
  if (auto it = cache_->find(key); it != cache_->end()) previous = std::move(it->second);
  (*cache_)[key] = std::move(value);
  auto saved = save_locked();
  if (!saved) {
    // Put back what the keychain still holds, so no later read reports the unsaved value.
    auto it = cache_->find(key);
    wipe(it->second);
    if (previous) {
      it->second = std::move(*previous);
    } else {
      cache_->erase(it);
    }
    return saved;
  }
  if (previous) wipe(*previous);
  return {};
}

// Looks in the cache, then in an item of the secret's own name, and makes a random key only if
// both lack it. A value of the wrong length is an error and is never replaced, since a fresh key
// could not open what the old one protected.
CryptoResult<SecretBytes> KeychainSecretStore::get_locked(std::string_view name) {
  if (auto loaded = load_locked(); !loaded) return std::unexpected(loaded.error());
  if (auto it = cache_->find(std::string(name)); it != cache_->end()) {
    if (it->second.size() != kKeySize) return std::unexpected(CryptoError::bad_key());
    return it->second;
  }
  auto own = keychain_->get(service_, name);
  if (!own) return std::unexpected(keychain_error(own.error()));
  SecretBytes key;
  if (*own) {
    if ((*own)->size() != kKeySize) {
      wipe(**own);
      return std::unexpected(CryptoError::bad_key());
    }
    key = std::move(**own);
  } else {
    key = random_key();
  }
  // The key itself moves into the cache, so a copy is taken first. It is returned only once the
  // save has worked; a caller never gets a new key that was not stored.
  SecretBytes copy = key;
  if (auto saved = put_and_save_locked(name, std::move(key)); !saved) {
    wipe(copy);
    return std::unexpected(saved.error());
  }
  return copy;
}

// Unlike get_locked, this creates nothing and does not check the length: an absent secret comes
// back as an empty optional, and callers who need a certain size must test it.
CryptoResult<std::optional<SecretBytes>> KeychainSecretStore::read_locked(std::string_view name) {
  if (auto loaded = load_locked(); !loaded) return std::unexpected(loaded.error());
  if (auto it = cache_->find(std::string(name)); it != cache_->end()) {
    return std::optional<SecretBytes>(it->second);
  }
  auto own = keychain_->get(service_, name);
  if (!own) return std::unexpected(keychain_error(own.error()));
  if (!*own) return std::optional<SecretBytes>{};
  SecretBytes copy = **own;
  if (auto saved = put_and_save_locked(name, std::move(**own)); !saved) {
    wipe(copy);
    return std::unexpected(saved.error());
  }
  return std::optional<SecretBytes>(std::move(copy));
}

CryptoResult<void> KeychainSecretStore::store_locked(std::string_view name,
                                                     std::span<const std::uint8_t> value) {
  if (auto loaded = load_locked(); !loaded) return std::unexpected(loaded.error());
  // An unchanged value returns early and saves a keychain write.
  if (auto it = cache_->find(std::string(name));
      it != cache_->end() && std::ranges::equal(it->second, value)) {
    return {};
  }
  return put_and_save_locked(name, SecretBytes(value.begin(), value.end()));
}

// Every operation holds the mutex from start to end. An exception escaping the body (out of
// memory) leaves the cache in an unknown state: the store poisons itself and refuses all
// later work rather than hand out or write a half-updated set of secrets.
#define RV_SECRET_OPERATION(call)                                   \
  std::lock_guard lock(mutex_);                                     \
  if (poisoned_) return std::unexpected(CryptoError::key_store(std::string(kPoisoned))); \
  try {                                                             \
    return call;                                                    \
  } catch (...) {                                                   \
    poisoned_ = true;                                               \
    return std::unexpected(CryptoError::key_store(std::string(kPoisoned))); \
  }

CryptoResult<SecretBytes> KeychainSecretStore::get_secret(std::string_view name) {
  RV_SECRET_OPERATION(get_locked(name))
}

CryptoResult<std::optional<SecretBytes>> KeychainSecretStore::read_secret(std::string_view name) {
  RV_SECRET_OPERATION(read_locked(name))
}

CryptoResult<void> KeychainSecretStore::store_secret(std::string_view name,
                                                     std::span<const std::uint8_t> value) {
  RV_SECRET_OPERATION(store_locked(name, value))
}

#undef RV_SECRET_OPERATION

std::unique_ptr<SecretStore> make_keyring_secret_store(std::string service) {
  return std::make_unique<KeychainSecretStore>(std::move(service), make_secret_service_keychain());
}

CryptoResult<SecretBytes> load_database_key(SecretStore& store,
                                            const std::filesystem::path& data_dir) {
  bool has_database = false;
  for (const char* file : {"rivano.db", "restore-staged.db"}) {
    std::error_code ec;
    // A missing file is not an error for exists(). Real failures, such as a denied directory, set
    // ec and end the call, because taking them for "no database" would lead to a new key being
    // made.
    has_database = has_database || std::filesystem::exists(data_dir / file, ec);
    if (ec) return std::unexpected(CryptoError::io(ec.message()));
  }
  if (!has_database) return store.get_secret(kDatabaseKeyName);

  // A database is there, so its key must be too: never make a new one in its place.
  auto stored = store.read_secret(kDatabaseKeyName);
  if (!stored) return std::unexpected(stored.error());
  if (!*stored) {
    return std::unexpected(CryptoError::key_store(
        "the database key is missing from the keyring (is it locked or replaced?); "
        "the existing database cannot be opened without it"));
  }
  // read_secret returns a value of any length, so the size is checked here.
  if ((*stored)->size() != kKeySize) {
    wipe(**stored);
    return std::unexpected(CryptoError::bad_key());
  }
  return std::move(**stored);
}

}  // namespace rv::storage
