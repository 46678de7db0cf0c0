#include "storage/digest.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <memory>

namespace rv::storage {

Digest32 sha256(std::initializer_list<std::span<const std::uint8_t>> parts) {
  Digest32 out{};
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // SHA-256 cannot fail on valid input; a failing context leaves the all-zero digest.
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return out;
  for (auto part : parts) EVP_DigestUpdate(ctx.get(), part.data(), part.size());
  unsigned int size = 0;
  EVP_DigestFinal_ex(ctx.get(), out.data(), &size);
  return out;
}

Digest32 hmac_sha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message) {
  Digest32 out{};
  unsigned int size = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), message.data(), message.size(),
       out.data(), &size);
  return out;
}

}  // namespace rv::storage
