/*
 * Fills buffers from the system's entropy call; the vector and aborting forms both go through
 * fill_random. When that fails part way, the earlier chunks stay written, so the buffer must not
 * be used.
 */
#include "storage/random_bytes.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace rv::storage {

std::expected<void, std::string> fill_random(std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    // getentropy refuses requests above 256 bytes, so 600 bytes go as 256, 256 and 88.
    std::size_t chunk = std::min<std::size_t>(256, out.size() - done);
    if (getentropy(out.data() + done, chunk) != 0) return std::unexpected(std::strerror(errno));
    done += chunk;
  }
  return {};
}

std::expected<std::vector<std::uint8_t>, std::string> random_bytes(std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  auto filled = fill_random(bytes);
  if (!filled) return std::unexpected(std::move(filled.error()));
  return bytes;
}

void fill_random_or_abort(std::span<std::uint8_t> out) {
  if (auto filled = fill_random(out); !filled) {
    std::fprintf(stderr, "fatal: the random source failed: %s\n", filled.error().c_str());
    std::abort();
  }
}

}  // namespace rv::storage
