#pragma once
// Argon2id key derivation and AES-256-GCM sealing, shared by the backup key wrappings, the
// backup payload and the all-data export.
#include <array>
#include <cstdint>
#include <memory>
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

inline constexpr std::size_t kGcmNonceSize = 12;
inline constexpr std::size_t kGcmTagSize = 16;
using GcmNonce = std::array<std::uint8_t, kGcmNonceSize>;
using GcmTag = std::array<std::uint8_t, kGcmTagSize>;

// The layout of seal_aes_gcm and open_aes_gcm, a piece at a time, for payloads too large to
// hold: the nonce, then update() over every piece in order, then the tag. An opened stream's
// bytes are not to be trusted before finish_open has checked the tag.
class GcmStream {
 public:
  // A fresh random nonce (nonce()).
  static CryptoResult<GcmStream> seal(std::span<const std::uint8_t> key, std::span<const std::uint8_t> aad);
  static CryptoResult<GcmStream> open(std::span<const std::uint8_t> key, const GcmNonce& nonce,
                                      std::span<const std::uint8_t> aad);
  GcmStream(GcmStream&&) noexcept;
  GcmStream& operator=(GcmStream&&) noexcept;
  ~GcmStream();

  const GcmNonce& nonce() const { return nonce_; }
  // `out` has room for in.size() bytes (it may be `in` itself).
  CryptoResult<void> update(std::span<const std::uint8_t> in, std::uint8_t* out);
  CryptoResult<GcmTag> finish_seal();
  // Decrypt when the tag does not verify.
  CryptoResult<void> finish_open(const GcmTag& tag);

 private:
  struct Ctx;
  GcmStream() = default;
  std::unique_ptr<Ctx> ctx_;
  GcmNonce nonce_{};
  bool sealing_ = true;
  std::uint64_t fed_ = 0;
};

}  // namespace rv::storage
