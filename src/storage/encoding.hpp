#pragma once
// Text forms of bytes: hexadecimal, RFC 4648 base64 (standard alphabet, padded) and base32.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rv::storage {

std::string hex_encode(std::span<const std::uint8_t> bytes);  // lower case
// An even number of hex digits in either case; nullopt otherwise.
std::optional<std::vector<std::uint8_t>> hex_decode(std::string_view text);

std::string base64_encode(std::span<const std::uint8_t> bytes);
// Padded standard base64 in canonical form only (no white space, zero pad bits).
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

// RFC 4648 alphabet A-Z 2-7, padded with "=" to a multiple of 8 characters.
std::string base32_encode(std::span<const std::uint8_t> bytes);

// Overwrites key material before the memory is released.
void wipe(std::span<std::uint8_t> bytes);
// The same for key material held as text (hex digits, a key text); the size is kept.
void wipe(std::string& text);

}  // namespace rv::storage
