/*
 * Creates, stores and opens the key set behind encrypted backups. One random master key is sealed
 * twice, under keys derived by Argon2id from the password and from the recovery key, so either
 * secret alone can recover it. wrap_master_key and unwrap_backup_master_key must normalise the
 * secret, derive and label in the same way, or existing wrappings stop opening. The JSON functions
 * check only shape and types; hex, base64 and cost values are judged when they are used.
 */
#include "storage/backup/backup_keys.hpp"

#include <algorithm>
#include <cctype>

#include "storage/digest.hpp"
#include "storage/encoding.hpp"
#include "storage/random_bytes.hpp"

namespace rv::storage {
namespace {

bool is_ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Negative numbers and fractions fail the unsigned test. The value is read as 64 bits before the
// range check, so 4294967296 is refused instead of being cut to 0.
std::expected<std::uint32_t, std::string> read_u32(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) return std::unexpected(std::string("missing field `") + key + "`");
  if (!it->is_number_unsigned() || it->get<std::uint64_t>() > 0xFFFFFFFFu) {
    return std::unexpected(std::string("invalid value for `") + key + "`, expected u32");
  }
  return static_cast<std::uint32_t>(it->get<std::uint64_t>());
}

}  // namespace

nlohmann::ordered_json write_kdf(const Kdf& kdf) {
  nlohmann::ordered_json out;
  out["m_kib"] = kdf.m_kib;
  out["t"] = kdf.t;
  out["p"] = kdf.p;
  return out;
}

// Zero passes here; unusable costs are refused later, when a key is derived from them.
std::expected<Kdf, std::string> read_kdf(const nlohmann::json& value) {
  if (!value.is_object()) return std::unexpected("invalid type, expected struct Kdf");
  Kdf kdf;
  auto m = read_u32(value, "m_kib");
  if (!m) return std::unexpected(m.error());
  auto t = read_u32(value, "t");
  if (!t) return std::unexpected(t.error());
  auto p = read_u32(value, "p");
  if (!p) return std::unexpected(p.error());
  kdf.m_kib = *m;
  kdf.t = *t;
  kdf.p = *p;
  return kdf;
}

std::string write_backup_keys(const BackupKeys& keys) {
  nlohmann::ordered_json out;
  out["bmk"] = keys.bmk;
  out["kdf"] = write_kdf(keys.kdf);
  out["salt_pw"] = keys.salt_pw;
  out["wrapped_pw"] = keys.wrapped_pw;
  out["salt_rk"] = keys.salt_rk;
  out["wrapped_rk"] = keys.wrapped_rk;
  // Strict handling makes dump throw on text that is not valid UTF-8 instead of replacing bytes.
  // The indent of -1 keeps the output on one line.
  return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
}

std::expected<BackupKeys, std::string> read_backup_keys(std::string_view text) {
  nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
  if (value.is_discarded()) return std::unexpected("expected a JSON object");
  if (!value.is_object()) return std::unexpected("invalid type, expected struct BackupKeys");
  // Clears the parsed master key on each return from here on, including the early errors below. It
  // must be declared after value, so that its destructor runs while value is still alive.
  struct WipeParsedKey {
    nlohmann::json& value;
    ~WipeParsedKey() {
      auto it = value.find("bmk");
      if (it != value.end() && it->is_string()) wipe(it->get_ref<std::string&>());
    }
  } wipe_parsed{value};
  BackupKeys keys;
  for (auto [key, field] : {std::pair{"bmk", &keys.bmk}, std::pair{"salt_pw", &keys.salt_pw},
                            std::pair{"wrapped_pw", &keys.wrapped_pw},
                            std::pair{"salt_rk", &keys.salt_rk},
                            std::pair{"wrapped_rk", &keys.wrapped_rk}}) {
    auto it = value.find(key);
    if (it == value.end()) return std::unexpected(std::string("missing field `") + key + "`");
    if (!it->is_string()) return std::unexpected(std::string("invalid type for `") + key + "`");
    *field = it->get<std::string>();
  }
  auto kdf = value.find("kdf");
  if (kdf == value.end()) return std::unexpected("missing field `kdf`");
  auto read = read_kdf(*kdf);
  if (!read) return std::unexpected(read.error());
  keys.kdf = *read;
  return keys;
}

// 15 bytes are 120 bits, which is exactly 24 base32 characters of 5 bits. Cut into fours, they
// give six groups and five hyphens, 29 characters in all.
std::string format_recovery_key(std::span<const std::uint8_t> bytes15) {
  std::string plain = base32_encode(bytes15);
  plain.erase(std::remove(plain.begin(), plain.end(), '='), plain.end());
  std::string out;
  for (std::size_t i = 0; i < plain.size(); i += 4) {
    if (i > 0) out.push_back('-');
    out.append(plain, i, 4);
  }
  return out;
}

// Lets a recovery key be typed in any case and with extra spaces, as long as it keeps a hyphen:
// "abcd-efgh-ijkl-mnop-qrst-uvwx" becomes "ABCDEFGHIJKLMNOPQRSTUVWX". Text of 23 bytes or fewer,
// with other characters or without a hyphen comes back unchanged. A password of the matching shape
// is folded too, which works because wrapping and unwrapping both call this.
std::string normalize_backup_secret(std::string_view secret) {
  bool only_key_chars = std::all_of(secret.begin(), secret.end(), [](char c) {
    return is_ascii_alnum(c) || c == ' ' || c == '-';
  });
  bool has_hyphen = secret.find('-') != std::string_view::npos;
  if (secret.size() <= 23 || !only_key_chars || !has_hyphen) return std::string(secret);
  std::string out;
  for (char c : secret) {
    if (is_ascii_alnum(c)) out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  }
  return out;
}

// A fresh salt per call means the same secret never has to share a derived key between wrappings.
// Sealing adds 28 bytes to the 32 of the key, and 60 bytes make 80 base64 characters.
BackupOr<WrappedKey> wrap_master_key(std::string_view secret, const Kdf& kdf,
                                         const Key32& master_key) {
  std::array<std::uint8_t, 16> salt{};
  if (auto random = fill_random(salt); !random) return std::unexpected(BackupError::io(random.error()));
  std::string normalized = normalize_backup_secret(secret);
  auto key = derive_argon2id_key(as_bytes(normalized), salt, kdf);
  // Wiped before the result is checked, so that a failed derivation also clears the secret's copy.
  wipe(std::span(reinterpret_cast<std::uint8_t*>(normalized.data()), normalized.size()));
  if (!key) return std::unexpected(BackupError::from_crypto(key.error()));
  auto sealed = seal_aes_gcm(*key, master_key, as_bytes(kKeyWrapAad));
  wipe(*key);
  if (!sealed) return std::unexpected(BackupError::from_crypto(sealed.error()));
  return WrappedKey{hex_encode(salt), base64_encode(*sealed)};
}

// Has three outcomes: the key, an empty optional when the seal does not open, or an error when the
// stored text is malformed or derivation fails. A wrong secret and an altered but decodable
// wrapping look the same to the caller.
BackupOr<std::optional<Key32>> unwrap_backup_master_key(std::string_view salt,
                                                            std::string_view wrapped,
                                                            std::string_view secret,
                                                            const Kdf& kdf) {
  auto salt_bytes = hex_decode(salt);
  if (!salt_bytes) return std::unexpected(BackupError::not_backup_file());
  auto sealed = base64_decode(wrapped);
  if (!sealed) return std::unexpected(BackupError::not_backup_file());
  std::string normalized = normalize_backup_secret(secret);
  auto key = derive_argon2id_key(as_bytes(normalized), *salt_bytes, kdf);
  wipe(std::span(reinterpret_cast<std::uint8_t*>(normalized.data()), normalized.size()));
  if (!key) return std::unexpected(BackupError::from_crypto(key.error()));
  auto opened = open_aes_gcm(*key, *sealed, as_bytes(kKeyWrapAad));
  wipe(*key);
  if (!opened) return std::optional<Key32>{};
  if (opened->size() != 32) {
    wipe(*opened);
    return std::unexpected(BackupError::not_backup_file());
  }
  Key32 master{};
  std::copy(opened->begin(), opened->end(), master.begin());
  wipe(*opened);
  return std::optional<Key32>{master};
}

// Text that is not hex, or not exactly 32 bytes, is reported as backup not being set up.
BackupOr<Key32> decode_master_key_hex(std::string_view bmk) {
  auto bytes = hex_decode(bmk);
  if (!bytes || bytes->size() != 32) return std::unexpected(BackupError::not_set_up());
  Key32 key{};
  std::copy(bytes->begin(), bytes->end(), key.begin());
  wipe(*bytes);
  return key;
}

// Deterministic, so the payload key need not be stored: the same master key yields it again.
// Changing the label would change the key for existing backups.
Key32 derive_payload_key(const Key32& master_key) {
  return sha256({as_bytes(kPayloadKeyLabel), master_key});
}

BackupKeys clone_backup_keys(const BackupKeys& keys) { return keys; }

BackupOr<NewBackupKeys> create_backup_keys(std::string_view password, const Kdf& kdf) {
  Key32 master{};
  std::array<std::uint8_t, 15> recovery{};
  if (auto random = fill_random(master); !random) return std::unexpected(BackupError::io(random.error()));
  if (auto random = fill_random(recovery); !random) {
    return std::unexpected(BackupError::io(random.error()));
  }
  std::string recovery_key = format_recovery_key(recovery);
  wipe(recovery);
  auto by_password = wrap_master_key(password, kdf, master);
  if (!by_password) {
    wipe(master);
    return std::unexpected(std::move(by_password.error()));
  }
  // Wraps under the hyphenated text the user will see. Normalising drops the hyphens, so typing it
  // back derives the same key.
  auto by_recovery = wrap_master_key(recovery_key, kdf, master);
  if (!by_recovery) {
    wipe(master);
    return std::unexpected(std::move(by_recovery.error()));
  }
  NewBackupKeys out;
  out.keys = BackupKeys{hex_encode(master), kdf, by_password->salt, by_password->wrapped,
                        by_recovery->salt, by_recovery->wrapped};
  out.recovery_key = std::move(recovery_key);
  wipe(master);
  return out;
}

}  // namespace rv::storage
