#pragma once
// Argon2id key derivation and AES-256-GCM sealing, shared by the backup key wrappings, the
// backup payload and the all-data export.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "storage/crypto_error.hpp"

namespace rv::storage {

// The Argon2id cost of a wrapping; it travels with what it wrapped.
struct Kdf {
  std::uint32_t m_kib = 65536;
  std::uint32_t t = 3;
  std::uint32_t p = 1;
  bool operator==(const Kdf&) const = default;
};

using Key32 = std::array<std::uint8_t, 32>;

// Argon2id v19, 32-byte output. A cost or salt the algorithm refuses: Hash with its text.
CryptoResult<Key32> derive_argon2id_key(std::span<const std::uint8_t> secret,
                                        std::span<const std::uint8_t> salt, const Kdf& kdf);

// nonce (12 random bytes) + ciphertext + tag (16): plaintext length + 28 bytes.
CryptoResult<std::vector<std::uint8_t>> seal_aes_gcm(std::span<const std::uint8_t> key,
                                                     std::span<const std::uint8_t> plaintext,
                                                     std::span<const std::uint8_t> aad);
// Decrypt for short input or a tag that does not verify; BadKey for a key of the wrong size.
CryptoResult<std::vector<std::uint8_t>> open_aes_gcm(std::span<const std::uint8_t> key,
                                                     std::span<const std::uint8_t> sealed,
                                                     std::span<const std::uint8_t> aad);

}  // namespace rv::storage
