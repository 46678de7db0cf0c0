#pragma once
// Named secrets (the database key above all) kept in one keychain item, never on disk in
// the clear. The store reads the item once, answers from memory afterwards and rewrites the
// whole item on every change. One mutex per store serialises every operation, keychain
// calls included; it takes no other lock.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "storage/crypto_error.hpp"

namespace rv::storage {

using SecretBytes = std::vector<std::uint8_t>;

// The account of the one item that holds every secret as "name=hex" lines.
inline constexpr std::string_view kSecretsAccount = "rivano-secrets-v1";
// The 32-byte key of the database.
inline constexpr std::string_view kDatabaseKeyName = "tr-pzw-u6";

class SecretStore {
 public:
  virtual ~SecretStore() = default;
  // Exactly 32 bytes; a secret that exists nowhere is made from 32 random bytes and stored.
  // A stored value of another length is BadKey.
  virtual CryptoResult<SecretBytes> get_secret(std::string_view name) = 0;
  // The stored bytes (any length), or nullopt when the secret exists nowhere.
  virtual CryptoResult<std::optional<SecretBytes>> read_secret(std::string_view name) = 0;
  // Stores the value under the name (no keychain write when it is already stored).
  virtual CryptoResult<void> store_secret(std::string_view name,
                                          std::span<const std::uint8_t> value) = 0;
};

// The platform keychain under the store: generic items addressed by (service, account).
struct KeychainFailure {
  std::string message;  // the platform's own text of the failure
};

class Keychain {
 public:
  virtual ~Keychain() = default;
  // The item's data; nullopt when there is no such item.
  virtual std::expected<std::optional<SecretBytes>, KeychainFailure> get(
      std::string_view service, std::string_view account) = 0;
  // Adds or replaces the item (service, kSecretsAccount) with the text.
  virtual std::expected<void, KeychainFailure> set(std::string_view service,
                                                   std::string_view text) = 0;
};

// The store's algorithm over any keychain. Secrets missing from the shared item are also
// looked up in an item of their own (account = the secret's name, raw bytes), which the
// store reads but never writes.
class KeychainSecretStore final : public SecretStore {
 public:
  KeychainSecretStore(std::string service, std::shared_ptr<Keychain> keychain);
  ~KeychainSecretStore() override;

  CryptoResult<SecretBytes> get_secret(std::string_view name) override;
  CryptoResult<std::optional<SecretBytes>> read_secret(std::string_view name) override;
  CryptoResult<void> store_secret(std::string_view name,
                                  std::span<const std::uint8_t> value) override;

 private:
  CryptoResult<void> load_locked();
  CryptoResult<void> save_locked();
  CryptoResult<SecretBytes> get_locked(std::string_view name);
  CryptoResult<std::optional<SecretBytes>> read_locked(std::string_view name);
  CryptoResult<void> store_locked(std::string_view name, std::span<const std::uint8_t> value);
  // Puts the value into the cache and saves; a failed save puts back what the cache held,
  // so the cache never reports a value that the keychain does not have.
  CryptoResult<void> put_and_save_locked(std::string_view name, SecretBytes value);

  std::string service_;
  std::shared_ptr<Keychain> keychain_;
  std::mutex mutex_;
  bool poisoned_ = false;
  std::optional<std::map<std::string, SecretBytes>> cache_;
};

// The Secret Service (libsecret) keychain: items with the attributes "service" and "account".
std::shared_ptr<Keychain> make_secret_service_keychain();
// The program's store: the Secret Service under the bundle identifier as service.
std::unique_ptr<SecretStore> make_keyring_secret_store(std::string service);

// Lines "name=hex\n"; a line without "=" or with a value that is not an even run of hex
// digits is skipped; a trailing "\r" is dropped; the last line of a name wins.
std::map<std::string, SecretBytes> parse_secret_lines(std::string_view text);
// "{}={}\n" with the value in lower-case hex.
std::string format_secret_line(std::string_view name, std::span<const std::uint8_t> value);

// Start-up's database key. An existing key must be 32 bytes (else BadKey). A missing key is
// made and stored only while the data folder holds neither "rivano.db" nor
// "restore-staged.db": a key store that lost or hides the key of an existing database
// (locked, dismissed, replaced) must not get a new key that would overwrite the real one.
// That case is a KeyStore error and nothing is written.
CryptoResult<SecretBytes> load_database_key(SecretStore& store,
                                            const std::filesystem::path& data_dir);

}  // namespace rv::storage
