#pragma once
// An in-memory keychain for tests: the same store algorithm over a map instead of the
// Secret Service. Share one keychain between two stores to model two program starts.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "storage/secret_store.hpp"

namespace rv::storage {

class MemoryKeychain final : public Keychain {
 public:
  std::expected<std::optional<SecretBytes>, KeychainFailure> get(std::string_view service,
                                                                 std::string_view account) override;
  std::expected<void, KeychainFailure> set(std::string_view service,
                                           std::string_view text) override;

  // Test controls and inspection.
  void put_item(std::string_view service, std::string_view account, SecretBytes data);
  std::optional<SecretBytes> item(std::string_view service, std::string_view account) const;
  void fail_reads(std::optional<std::string> message);   // nullopt: reads succeed again
  void fail_writes(std::optional<std::string> message);  // nullopt: writes succeed again
  int reads() const;
  int writes() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, SecretBytes> items_;
  std::optional<std::string> read_failure_;
  std::optional<std::string> write_failure_;
  int reads_ = 0;
  int writes_ = 0;
};

// A store over a fresh in-memory keychain, for tests of code that needs a SecretStore.
std::unique_ptr<SecretStore> make_memory_secret_store(std::string service = "test.service");

}  // namespace rv::storage
