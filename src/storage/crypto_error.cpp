/*
 * Picks the display text by the error's kind; Decrypt and BadKey have fixed texts and ignore
 * whatever the error's own text holds.
 */
#include "storage/crypto_error.hpp"

#include <fmt/core.h>

namespace rv::storage {

std::string describe_crypto_error(const CryptoError& error) {
  switch (error.kind) {
    case CryptoErrorKind::KeyStore: return fmt::format("key store: {}", error.text);
    case CryptoErrorKind::Decrypt: return "decryption failed (wrong key or tampered data)";
    case CryptoErrorKind::BadKey: return "invalid key material";
    case CryptoErrorKind::Hash: return fmt::format("password hashing: {}", error.text);
    case CryptoErrorKind::Io: return fmt::format("io: {}", error.text);
  }
  // Reached only by a kind outside the enumerators.
  return {};
}

}  // namespace rv::storage
