#include "app/update/signed_line.hpp"

#include <openssl/evp.h>

#include <memory>
#include <optional>

namespace rv::app {
namespace {

int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kBlank = " \t\r\n\v\f";
  const auto first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

bool verifies(const storage::Key32& key, std::span<const std::uint8_t> message,
              std::span<const std::uint8_t> signature) {
  if (signature.size() != 64) return false;
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()), &EVP_PKEY_free);
  if (!pkey) return false;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
  return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), message.data(), message.size()) == 1;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> base64url_decode(std::string_view text) {
  if (text.size() % 4 == 1) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() * 3 / 4);
  std::uint32_t bits = 0;
  int held = 0;
  for (char c : text) {
    const int v = sextet(c);
    if (v < 0) return std::nullopt;
    bits = (bits << 6) | static_cast<std::uint32_t>(v);
    held += 6;
    if (held >= 8) {
      held -= 8;
      out.push_back(static_cast<std::uint8_t>(bits >> held));
    }
  }
  if ((bits & ((1u << held) - 1)) != 0) return std::nullopt;  // spare bits must be zero
  return out;
}

std::expected<std::vector<std::uint8_t>, SignedLineError> read_signed_line(
    std::string_view prefix, std::string_view line, std::span<const storage::Key32> trusted) {
  line = trimmed(line);
  const auto first = line.find('.');
  if (first == std::string_view::npos) return std::unexpected(SignedLineError::Malformed);
  const auto second = line.find('.', first + 1);
  if (second == std::string_view::npos || line.find('.', second + 1) != std::string_view::npos) {
    return std::unexpected(SignedLineError::Malformed);
  }
  if (line.substr(0, first) != prefix) return std::unexpected(SignedLineError::Malformed);
  auto payload = base64url_decode(line.substr(first + 1, second - first - 1));
  auto signature = base64url_decode(line.substr(second + 1));
  if (!payload || !signature) return std::unexpected(SignedLineError::Malformed);

  std::vector<std::uint8_t> message(prefix.begin(), prefix.end());
  message.push_back('.');
  message.insert(message.end(), payload->begin(), payload->end());
  for (const auto& key : trusted) {
    if (verifies(key, message, *signature)) return std::move(*payload);
  }
  return std::unexpected(SignedLineError::Unverified);
}

}  // namespace rv::app
