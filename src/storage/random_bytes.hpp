#pragma once
// Bytes from the operating system's entropy source, for keys, salts, nonces and tokens.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace rv::storage {

// Fills `out`, asking for at most 256 bytes per call; the error text is the system's.
std::expected<void, std::string> fill_random(std::span<std::uint8_t> out);
std::expected<std::vector<std::uint8_t>, std::string> random_bytes(std::size_t count);
// For keys and ids that cannot be made any other way: a failing random source is a fault of
// the platform, so the program stops (after saying why on standard error).
void fill_random_or_abort(std::span<std::uint8_t> out);

}  // namespace rv::storage
