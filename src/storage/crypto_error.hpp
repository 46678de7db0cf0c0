#pragma once
// The error of key and cipher operations, shared by the secret store, password hashing and
// the backup keys. Each variant has one display text; callers that cannot go on turn that
// text into an internal application error.
#include <expected>
#include <string>

namespace rv::storage {

enum class CryptoErrorKind { KeyStore, Decrypt, BadKey, Hash, Io };

struct CryptoError {
  CryptoErrorKind kind = CryptoErrorKind::KeyStore;
  std::string text;  // KeyStore, Hash, Io

  static CryptoError key_store(std::string text) { return {CryptoErrorKind::KeyStore, std::move(text)}; }
  static CryptoError decrypt() { return {CryptoErrorKind::Decrypt, {}}; }
  static CryptoError bad_key() { return {CryptoErrorKind::BadKey, {}}; }
  static CryptoError hash(std::string text) { return {CryptoErrorKind::Hash, std::move(text)}; }
  static CryptoError io(std::string text) { return {CryptoErrorKind::Io, std::move(text)}; }
  bool operator==(const CryptoError&) const = default;
};

// "key store: {}", "decryption failed (wrong key or tampered data)",
// "invalid key material", "password hashing: {}", "io: {}".
std::string describe_crypto_error(const CryptoError& error);

template <class T>
using CryptoResult = std::expected<T, CryptoError>;

}  // namespace rv::storage
