/*
 * Takes apart a signed text line and answers its payload once one of the given keys accepts the
 * signature. read_signed_line trims and splits the line, decodes both parts with base64url_decode,
 * rebuilds the signed message and tries the keys in turn. Errors of form are answered before any
 * key is tried, so Unverified means the line was well formed.
 */
#include "app/update/signed_line.hpp"

#include <openssl/evp.h>

#include <memory>
#include <optional>
#include <string>

#include "storage/encoding.hpp"

namespace rv::app {
namespace {

std::string_view trimmed_view(std::string_view text) {
  constexpr std::string_view kBlank = " \t\r\n\v\f";
  const auto first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  // For "  ab\r\n" the first kept index is 2 and the last is 3, so the length is 3 - 2 + 1 = 2.
  return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

bool verifies(const storage::Key32& key, std::span<const std::uint8_t> message,
              std::span<const std::uint8_t> signature) {
  if (signature.size() != 64) return false;
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()), &EVP_PKEY_free);
  if (!pkey) return false;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  // The digest argument is null because Ed25519 does its own hashing; the whole message then goes
  // through one EVP_DigestVerify call.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
  return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), message.data(), message.size()) == 1;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> base64url_decode(std::string_view text) {
  // The standard decoder, fed the same text in its own alphabet with its padding added.
  if (text.find_first_of("+/=") != std::string_view::npos) return std::nullopt;
  std::string standard(text);
  for (char& c : standard) c = c == '-' ? '+' : c == '_' ? '/' : c;
  // An 86-character signature leaves 86 % 4 = 2, so two "=" are added and 64 bytes come out. The
  // outer % 4 adds none when the length is already a multiple of 4.
  standard.append((4 - standard.size() % 4) % 4, '=');
  return storage::base64_decode(standard);
}

std::expected<std::vector<std::uint8_t>, SignedLineError> read_signed_line(
    std::string_view prefix, std::string_view line, std::span<const storage::Key32> trusted) {
  line = trimmed_view(line);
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

  // The prefix is part of the signed message, so a signature made under one prefix does not pass
  // under another.
  std::vector<std::uint8_t> message(prefix.begin(), prefix.end());
  message.push_back('.');
  message.insert(message.end(), payload->begin(), payload->end());
  for (const auto& key : trusted) {
    if (verifies(key, message, *signature)) return std::move(*payload);
  }
  return std::unexpected(SignedLineError::Unverified);
}

}  // namespace rv::app
