#pragma once
// AES-256-GCM over a stream, in the layout of seal_aes_gcm and open_aes_gcm (backup_crypto.hpp).
#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "storage/backup/backup_crypto.hpp"

namespace rv::storage {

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
