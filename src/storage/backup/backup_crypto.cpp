/*
 * Derives 32-byte keys from secrets with Argon2id and encrypts with AES-256-GCM, either a whole
 * buffer at once or piece by piece through GcmStream. The one-shot pair keeps nonce, ciphertext
 * and tag together in one vector, while a stream hands the tag over separately. A stream starts
 * with seal or open, which fix its direction and take the associated data, then takes its data in
 * order through update and ends with the finish of the same direction. Both forms push their input
 * through feed. What update decrypts is unproven until finish_open succeeds.
 */
#include "storage/backup/backup_crypto.hpp"
#include "storage/backup/gcm_stream.hpp"

#include <argon2.h>
#include <openssl/evp.h>

#include <memory>

#include "storage/argon2_mapped.hpp"
#include "storage/encoding.hpp"
#include "storage/random_bytes.hpp"

namespace rv::storage {
namespace {

constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
// 64 GiB, applied to one-shot text, to associated data and to the running total of a stream.
constexpr std::uint64_t kGcmLimit = std::uint64_t{1} << 36;

// The deleter is OpenSSL's own function: GcmStream::Ctx holds one, and its members' types
// must not come from this file's anonymous namespace.
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

using CipherUpdate = int (*)(EVP_CIPHER_CTX*, unsigned char*, int*, const unsigned char*, int);

// OpenSSL takes int lengths: large inputs go in slices. With `out` null the input is
// associated data; otherwise the output is appended at out + written.
bool feed(EVP_CIPHER_CTX* ctx, CipherUpdate update, std::span<const std::uint8_t> in,
          std::uint8_t* out, std::size_t& written) {
  // 1 GiB fits an int: 2.5 GiB of input takes three calls, of 1, 1 and 0.5 GiB. Empty input makes
  // no call and succeeds.
  constexpr std::size_t kSlice = 1 << 30;
  for (std::size_t done = 0; done < in.size(); done += kSlice) {
    int len = 0;
    int n = static_cast<int>(std::min(kSlice, in.size() - done));
    if (update(ctx, out ? out + written : nullptr, &len, in.data() + done, n) != 1) return false;
    // Associated data produces no output, so it must not move the position where the text will be
    // written.
    if (out) written += static_cast<std::size_t>(len);
  }
  return true;
}

}  // namespace

CryptoResult<Key32> derive_argon2id_key(std::span<const std::uint8_t> secret,
                                        std::span<const std::uint8_t> salt, const Kdf& kdf) {
  // The library checks only its own bounds; these are the cost rules a wrapping must meet.
  if (kdf.t < 1) return std::unexpected(CryptoError::hash(argon2_error_message(ARGON2_TIME_TOO_SMALL)));
  if (kdf.p < 1) return std::unexpected(CryptoError::hash(argon2_error_message(ARGON2_LANES_TOO_FEW)));
  // Argon2 allows at most 2^24 - 1 lanes.
  if (kdf.p > 0xFFFFFF) {
    return std::unexpected(CryptoError::hash(argon2_error_message(ARGON2_LANES_TOO_MANY)));
  }
  // Argon2 needs 8 KiB for each lane. With p = 4, 31 KiB gives 31 / 8 = 3 and is refused, while 32
  // KiB gives 4 and passes.
  if (kdf.m_kib < 8 || kdf.m_kib / 8 < kdf.p) {
    return std::unexpected(CryptoError::hash(argon2_error_message(ARGON2_MEMORY_TOO_LITTLE)));
  }
  Key32 key{};
  const int rc = argon2_raw_mapped(Argon2_id, ARGON2_VERSION_13, kdf.m_kib, kdf.t, kdf.p, secret,
                                   salt, key);
  if (rc != ARGON2_OK) {
    // A failed run may have written part of a key.
    wipe(key);
    return std::unexpected(CryptoError::hash(argon2_error_message(rc)));
  }
  return key;
}

CryptoResult<std::vector<std::uint8_t>> seal_aes_gcm(std::span<const std::uint8_t> key,
                                                     std::span<const std::uint8_t> plaintext,
                                                     std::span<const std::uint8_t> aad) {
  if (key.size() != 32 || plaintext.size() > kGcmLimit || aad.size() > kGcmLimit) {
    return std::unexpected(CryptoError::bad_key());
  }
  // Sized once for all three parts: 100 bytes of plaintext give 128, with the nonce at 0 to 11,
  // the ciphertext at 12 to 111 and the tag at 112 to 127.
  std::vector<std::uint8_t> out(kNonceSize + plaintext.size() + kTagSize);
  auto random = fill_random(std::span(out.data(), kNonceSize));
  if (!random) return std::unexpected(CryptoError::io(random.error()));

  CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  // The nonce is read from the front of `out`, where it was just generated. Its 12 bytes are
  // OpenSSL's default length for GCM, so no length has to be set.
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), out.data()) != 1) {
    return std::unexpected(CryptoError::bad_key());
  }
  // Ciphertext starts right after the nonce. GCM takes the associated data before any text, hence
  // the order of the two feeds.
  std::size_t written = kNonceSize;
  if (!feed(ctx.get(), EVP_EncryptUpdate, aad, nullptr, written) ||
      !feed(ctx.get(), EVP_EncryptUpdate, plaintext, out.data(), written)) {
    return std::unexpected(CryptoError::bad_key());
  }
  int len = 0;
  // GCM pads nothing, so the final call adds no bytes, but the tag can be fetched only after it.
  if (EVP_EncryptFinal_ex(ctx.get(), out.data() + written, &len) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize,
                          out.data() + out.size() - kTagSize) != 1) {
    return std::unexpected(CryptoError::bad_key());
  }
  return out;
}

CryptoResult<std::vector<std::uint8_t>> open_aes_gcm(std::span<const std::uint8_t> key,
                                                     std::span<const std::uint8_t> sealed,
                                                     std::span<const std::uint8_t> aad) {
  if (key.size() != 32) return std::unexpected(CryptoError::bad_key());
  // The minimum is tested first so that the subtraction cannot wrap. Exactly 28 bytes is valid and
  // opens to an empty plaintext.
  if (sealed.size() < kNonceSize + kTagSize || sealed.size() - kNonceSize - kTagSize > kGcmLimit ||
      aad.size() > kGcmLimit) {
    return std::unexpected(CryptoError::decrypt());
  }
  CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  if (!ctx ||
      EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), sealed.data()) != 1) {
    return std::unexpected(CryptoError::bad_key());
  }
  auto body = sealed.subspan(kNonceSize, sealed.size() - kNonceSize - kTagSize);
  // A copy, because OpenSSL takes the tag through a non-const pointer.
  std::vector<std::uint8_t> tag(sealed.end() - kTagSize, sealed.end());
  std::vector<std::uint8_t> out(body.size());
  std::size_t written = 0;
  if (!feed(ctx.get(), EVP_DecryptUpdate, aad, nullptr, written) ||
      !feed(ctx.get(), EVP_DecryptUpdate, body, out.data(), written)) {
    return std::unexpected(CryptoError::decrypt());
  }
  int len = 0;
  // OpenSSL compares the tag in constant time in EVP_DecryptFinal_ex.
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), out.data() + written, &len) != 1) {
    // The bytes are already decrypted here but failed authentication, so they are erased rather
    // than left in freed memory.
    wipe(out);
    return std::unexpected(CryptoError::decrypt());
  }
  return out;
}

struct GcmStream::Ctx {
  CipherCtx cipher;
};

// The moves and the destructor are defaulted here because destroying ctx_ needs the complete Ctx.
GcmStream::GcmStream(GcmStream&&) noexcept = default;
GcmStream& GcmStream::operator=(GcmStream&&) noexcept = default;
GcmStream::~GcmStream() = default;

CryptoResult<GcmStream> GcmStream::seal(std::span<const std::uint8_t> key, std::span<const std::uint8_t> aad) {
  GcmNonce nonce{};
  auto random = fill_random(nonce);
  if (!random) return std::unexpected(CryptoError::io(random.error()));
  // open checks the sizes, allocates the context and records the nonce. It sets the context up for
  // decryption, so the cipher is initialised again below with the same key and nonce, and the
  // associated data is fed a second time because that restart drops the first feed.
  auto stream = open(key, nonce, aad);
  if (!stream) return stream;
  // From here on update encrypts, and its failures answer bad_key instead of decrypt.
  stream->sealing_ = true;
  if (EVP_EncryptInit_ex(stream->ctx_->cipher.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce.data()) != 1) {
    return std::unexpected(CryptoError::bad_key());
  }
  std::size_t written = 0;
  if (!feed(stream->ctx_->cipher.get(), EVP_EncryptUpdate, aad, nullptr, written)) {
    return std::unexpected(CryptoError::bad_key());
  }
  return stream;
}

CryptoResult<GcmStream> GcmStream::open(std::span<const std::uint8_t> key, const GcmNonce& nonce,
                                        std::span<const std::uint8_t> aad) {
  // A stream must be given its associated data here in full, since update takes only text.
  if (key.size() != 32 || aad.size() > kGcmLimit) return std::unexpected(CryptoError::bad_key());
  GcmStream stream;
  stream.ctx_ = std::make_unique<Ctx>(Ctx{CipherCtx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free)});
  stream.nonce_ = nonce;
  stream.sealing_ = false;
  EVP_CIPHER_CTX* ctx = stream.ctx_->cipher.get();
  if (!ctx || EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key.data(), nonce.data()) != 1) {
    return std::unexpected(CryptoError::bad_key());
  }
  std::size_t written = 0;
  if (!feed(ctx, EVP_DecryptUpdate, aad, nullptr, written)) return std::unexpected(CryptoError::decrypt());
  return stream;
}

// `out` needs room for in.size() bytes: GCM gives one byte out for each byte in, and any other
// count is an error. The total is raised before it is checked, so once a stream has passed the
// limit its later calls fail too.
CryptoResult<void> GcmStream::update(std::span<const std::uint8_t> in, std::uint8_t* out) {
  fed_ += in.size();
  if (fed_ > kGcmLimit) return std::unexpected(sealing_ ? CryptoError::bad_key() : CryptoError::decrypt());
  std::size_t written = 0;
  if (!feed(ctx_->cipher.get(), sealing_ ? EVP_EncryptUpdate : EVP_DecryptUpdate, in, out, written) ||
      written != in.size()) {
    return std::unexpected(sealing_ ? CryptoError::bad_key() : CryptoError::decrypt());
  }
  return {};
}

// Call once, after the last update. `rest` only gives the final call somewhere to point, as GCM
// has no bytes left to write. The tag has to be kept along with the nonce, for open needs the one
// and finish_open the other.
CryptoResult<GcmTag> GcmStream::finish_seal() {
  GcmTag tag{};
  std::array<std::uint8_t, 16> rest{};
  int len = 0;
  if (EVP_EncryptFinal_ex(ctx_->cipher.get(), rest.data(), &len) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx_->cipher.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag.data()) != 1) {
    return std::unexpected(CryptoError::bad_key());
  }
  return tag;
}

// The tag must be set before the final call, which does the comparison. On failure the caller has
// to discard all that update wrote, because this method cannot reach those buffers.
CryptoResult<void> GcmStream::finish_open(const GcmTag& tag) {
  GcmTag expected = tag;
  std::array<std::uint8_t, 16> rest{};
  int len = 0;
  if (EVP_CIPHER_CTX_ctrl(ctx_->cipher.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, expected.data()) != 1 ||
      EVP_DecryptFinal_ex(ctx_->cipher.get(), rest.data(), &len) != 1) {
    return std::unexpected(CryptoError::decrypt());
  }
  return {};
}

}  // namespace rv::storage
