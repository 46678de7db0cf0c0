#pragma once
// SHA-256 and HMAC-SHA-256 over one or more byte ranges, fed in order.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

namespace rv::storage {

using Digest32 = std::array<std::uint8_t, 32>;

Digest32 sha256(std::initializer_list<std::span<const std::uint8_t>> parts);
Digest32 hmac_sha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message);

inline std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace rv::storage
