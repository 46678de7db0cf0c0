/*
 * Implements a keychain over a map keyed by (service, account), with one mutex held through each
 * of its methods. The store reaches it through get and set, which count the call first and then
 * return the scripted failure if one is set, so a failing call is counted too. Tests arrange and
 * inspect items through put_item and item, which bypass both the counters and the failures.
 */
#include "storage/secret_store_memory.hpp"

namespace rv::storage {

std::expected<std::optional<SecretBytes>, KeychainFailure> MemoryKeychain::get(
    std::string_view service, std::string_view account) {
  std::lock_guard lock(mutex_);
  ++reads_;
  if (read_failure_) return std::unexpected(KeychainFailure{*read_failure_});
  auto it = items_.find({std::string(service), std::string(account)});
  if (it == items_.end()) return std::optional<SecretBytes>{};
  return std::optional<SecretBytes>(it->second);
}

std::expected<void, KeychainFailure> MemoryKeychain::set(std::string_view service,
                                                         std::string_view text) {
  std::lock_guard lock(mutex_);
  ++writes_;
  if (write_failure_) return std::unexpected(KeychainFailure{*write_failure_});
  // The account is fixed to the shared item, so a test has to use put_item to create a secret's
  // own item.
  items_[{std::string(service), std::string(kSecretsAccount)}] = SecretBytes(text.begin(), text.end());
  return {};
}

void MemoryKeychain::put_item(std::string_view service, std::string_view account,
                              SecretBytes data) {
  std::lock_guard lock(mutex_);
  items_[{std::string(service), std::string(account)}] = std::move(data);
}

std::optional<SecretBytes> MemoryKeychain::item(std::string_view service,
                                                std::string_view account) const {
  std::lock_guard lock(mutex_);
  auto it = items_.find({std::string(service), std::string(account)});
  if (it == items_.end()) return std::nullopt;
  return it->second;
}

void MemoryKeychain::fail_reads(std::optional<std::string> message) {
  std::lock_guard lock(mutex_);
  read_failure_ = std::move(message);
}

void MemoryKeychain::fail_writes(std::optional<std::string> message) {
  std::lock_guard lock(mutex_);
  write_failure_ = std::move(message);
}

int MemoryKeychain::reads() const {
  std::lock_guard lock(mutex_);
  return reads_;
}

int MemoryKeychain::writes() const {
  std::lock_guard lock(mutex_);
  return writes_;
}

// The keychain is reachable only through the returned store, so its counters and failure switches
// are out of the caller's reach.
std::unique_ptr<SecretStore> make_memory_secret_store(std::string service) {
  return std::make_unique<KeychainSecretStore>(std::move(service),
                                               std::make_shared<MemoryKeychain>());
}

}  // namespace rv::storage
