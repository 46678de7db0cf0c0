#pragma once
// The backup master key and its two wrappings: under the backup password and under the
// recovery key shown once at setup. Pure functions over their arguments and the random source.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "storage/backup/backup_crypto.hpp"
#include "storage/backup/backup_error.hpp"
#include "storage/encoding.hpp"

namespace rv::storage {

// Fixed labels of the backup format: every writer and reader uses these bytes.
inline constexpr std::string_view kKeyWrapAad = "RVBK-KW1";                  // 8 bytes
inline constexpr std::string_view kPayloadKeyLabel = "RVBAK payload key v1";  // 20 bytes
inline constexpr std::string_view kPayloadAad = "RVBAK2-payload-1";          // 16 bytes
static_assert(kKeyWrapAad.size() == 8 && kPayloadKeyLabel.size() == 20 && kPayloadAad.size() == 16);

// The master key travels as hex text: every copy's bmk is wiped when the copy ends.
struct BackupKeys {
  BackupKeys() = default;
  BackupKeys(std::string bmk, Kdf kdf, std::string salt_pw, std::string wrapped_pw,
             std::string salt_rk, std::string wrapped_rk)
      : bmk(std::move(bmk)), kdf(kdf), salt_pw(std::move(salt_pw)),
        wrapped_pw(std::move(wrapped_pw)), salt_rk(std::move(salt_rk)),
        wrapped_rk(std::move(wrapped_rk)) {}
  BackupKeys(const BackupKeys&) = default;
  BackupKeys(BackupKeys&&) noexcept = default;
  BackupKeys& operator=(const BackupKeys& other) {
    if (this != &other) {
      wipe_bmk();
      bmk = other.bmk;
      kdf = other.kdf;
      salt_pw = other.salt_pw;
      wrapped_pw = other.wrapped_pw;
      salt_rk = other.salt_rk;
      wrapped_rk = other.wrapped_rk;
    }
    return *this;
  }
  BackupKeys& operator=(BackupKeys&& other) noexcept {
    if (this != &other) {
      wipe_bmk();
      bmk = std::move(other.bmk);
      kdf = other.kdf;
      salt_pw = std::move(other.salt_pw);
      wrapped_pw = std::move(other.wrapped_pw);
      salt_rk = std::move(other.salt_rk);
      wrapped_rk = std::move(other.wrapped_rk);
    }
    return *this;
  }
  ~BackupKeys() { wipe_bmk(); }

  std::string bmk;  // the master key, 64 lower-case hex digits
  Kdf kdf;
  std::string salt_pw;
  std::string wrapped_pw;
  std::string salt_rk;
  std::string wrapped_rk;
  bool operator==(const BackupKeys&) const = default;

 private:
  void wipe_bmk() { wipe(bmk); }
};

struct NewBackupKeys {
  BackupKeys keys;
  std::string recovery_key;  // "XXXX-XXXX-XXXX-XXXX-XXXX-XXXX"
};

struct WrappedKey {
  std::string salt;     // 32 lower-case hex digits
  std::string wrapped;  // 80 characters of base64
};

// {"m_kib","t","p"} in that order; the reader needs all three and ignores other keys.
nlohmann::ordered_json write_kdf(const Kdf& kdf);
std::expected<Kdf, std::string> read_kdf(const nlohmann::json& value);

// Compact JSON in field order, as kept under the meta key "backup_keys". The reader wipes
// the master key's hex from its parsed copy of the text; the caller wipes the text itself.
std::string write_backup_keys(const BackupKeys& keys);
std::expected<BackupKeys, std::string> read_backup_keys(std::string_view text);

BackupOr<NewBackupKeys> create_backup_keys(std::string_view password, const Kdf& kdf);
std::string format_recovery_key(std::span<const std::uint8_t> bytes15);
std::string normalize_backup_secret(std::string_view secret);
BackupOr<WrappedKey> wrap_master_key(std::string_view secret, const Kdf& kdf,
                                         const Key32& master_key);
// nullopt: the secret does not open this wrapping (not an error).
BackupOr<std::optional<Key32>> unwrap_backup_master_key(std::string_view salt,
                                                            std::string_view wrapped,
                                                            std::string_view secret,
                                                            const Kdf& kdf);
BackupOr<Key32> decode_master_key_hex(std::string_view bmk);
Key32 derive_payload_key(const Key32& master_key);
BackupKeys clone_backup_keys(const BackupKeys& keys);

}  // namespace rv::storage
