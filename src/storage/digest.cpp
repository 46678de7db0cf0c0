/*
 * Computes SHA-256 and HMAC-SHA-256 through OpenSSL. sha256 feeds its parts to a Sha256Stream in
 * order, and their boundaries leave no trace: "ab" then "c" gives the digest of "abc". A stream
 * takes any number of updates and then one finish.
 */
#include "storage/digest.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <memory>

namespace rv::storage {

struct Sha256Stream::Ctx {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md{EVP_MD_CTX_new(), EVP_MD_CTX_free};
  // True from a successful init until finish; while false, update does nothing.
  bool ready = false;
};

Sha256Stream::Sha256Stream() : ctx_(std::make_unique<Ctx>()) {
  ctx_->ready = ctx_->md && EVP_DigestInit_ex(ctx_->md.get(), EVP_sha256(), nullptr) == 1;
}
// A moved-from stream has no ctx_ and may only be assigned to or destroyed.
Sha256Stream::Sha256Stream(Sha256Stream&&) noexcept = default;
Sha256Stream& Sha256Stream::operator=(Sha256Stream&&) noexcept = default;
Sha256Stream::~Sha256Stream() = default;

void Sha256Stream::update(std::span<const std::uint8_t> bytes) {
  if (ctx_->ready) EVP_DigestUpdate(ctx_->md.get(), bytes.data(), bytes.size());
}

Digest32 Sha256Stream::finish() {
  // SHA-256 cannot fail on valid input; a failing context leaves the all-zero digest.
  Digest32 out{};
  unsigned int size = 0;
  if (ctx_->ready) EVP_DigestFinal_ex(ctx_->md.get(), out.data(), &size);
  // A finalised context takes no more data without a new init, so a second finish returns zeros.
  ctx_->ready = false;
  return out;
}

Digest32 sha256(std::initializer_list<std::span<const std::uint8_t>> parts) {
  Sha256Stream stream;
  for (auto part : parts) stream.update(part);
  return stream.finish();
}

Digest32 hmac_sha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message) {
  Digest32 out{};
  unsigned int size = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), message.data(), message.size(),
       out.data(), &size);
  return out;
}

}  // namespace rv::storage
