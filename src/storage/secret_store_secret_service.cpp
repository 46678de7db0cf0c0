// The keychain layer on Linux: the Secret Service (GNOME Keyring and compatible daemons)
// through libsecret. An item is addressed by the attributes "service" and "account".
#include <libsecret/secret.h>

#include <string>

#include "storage/secret_store.hpp"

namespace rv::storage {
namespace {

const SecretSchema* item_schema() {
  // DONT_MATCH_NAME: items are found by their two attributes alone.
  static const SecretSchema schema = {
      "raz.adizide.rarore.KeychainItem",
      SECRET_SCHEMA_DONT_MATCH_NAME,
      {
          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

KeychainFailure take_error(GError* error) {
  KeychainFailure failure{error && error->message ? error->message : "unknown keyring error"};
  if (error) g_error_free(error);
  return failure;
}

class SecretServiceKeychain final : public Keychain {
 public:
  std::expected<std::optional<SecretBytes>, KeychainFailure> get(
      std::string_view service, std::string_view account) override {
    const std::string service_text(service);
    const std::string account_text(account);
    GError* error = nullptr;
    SecretValue* value = secret_password_lookup_binary_sync(
        item_schema(), nullptr, &error, "service", service_text.c_str(), "account",
        account_text.c_str(), nullptr);
    if (error) {
      if (value) secret_value_unref(value);
      return std::unexpected(take_error(error));
    }
    if (!value) return std::optional<SecretBytes>{};
    gsize size = 0;
    const gchar* data = secret_value_get(value, &size);
    SecretBytes bytes(reinterpret_cast<const std::uint8_t*>(data),
                      reinterpret_cast<const std::uint8_t*>(data) + size);
    secret_value_unref(value);  // libsecret wipes its own secure copy
    return std::optional<SecretBytes>(std::move(bytes));
  }

  std::expected<void, KeychainFailure> set(std::string_view service,
                                           std::string_view text) override {
    const std::string service_text(service);
    const std::string account_text(kSecretsAccount);
    SecretValue* value =
        secret_value_new(text.empty() ? "" : text.data(), static_cast<gssize>(text.size()),
                         "text/plain");
    GError* error = nullptr;
    // Storing under the same attributes replaces the item, so this is add-or-update.
    gboolean stored = secret_password_store_binary_sync(
        item_schema(), SECRET_COLLECTION_DEFAULT, service_text.c_str(), value, nullptr, &error,
        "service", service_text.c_str(), "account", account_text.c_str(), nullptr);
    secret_value_unref(value);
    if (error || !stored) return std::unexpected(take_error(error));
    return {};
  }
};

}  // namespace

std::shared_ptr<Keychain> make_secret_service_keychain() {
  return std::make_shared<SecretServiceKeychain>();
}

}  // namespace rv::storage
