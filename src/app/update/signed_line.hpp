#pragma once
// A first line "PREFIX.payload.signature": the payload and the 64-byte Ed25519 signature in
// unpadded base64url, the signature made over the prefix, "." and the decoded payload.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "storage/backup/backup_crypto.hpp"

namespace rv::app {

enum class SignedLineError {
  Malformed,   // not three dot-separated parts, another prefix, or bad base64url
  Unverified,  // no trusted key accepts the signature
};

// White space around the line is ignored. Answers the payload bytes.
std::expected<std::vector<std::uint8_t>, SignedLineError> read_signed_line(
    std::string_view prefix, std::string_view line, std::span<const storage::Key32> trusted);

// Unpadded base64url (RFC 4648 §5): "=" and non-zero spare bits are refused.
std::optional<std::vector<std::uint8_t>> base64url_decode(std::string_view text);

}  // namespace rv::app
