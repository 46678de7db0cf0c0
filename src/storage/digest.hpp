#pragma once
// SHA-256 and HMAC-SHA-256 over one or more byte ranges, fed in order.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string_view>

namespace rv::storage {

using Digest32 = std::array<std::uint8_t, 32>;

Digest32 sha256(std::initializer_list<std::span<const std::uint8_t>> parts);

// SHA-256 of bytes that come a piece at a time (a file too large to hold).
class Sha256Stream {
 public:
  Sha256Stream();
  Sha256Stream(Sha256Stream&&) noexcept;
  Sha256Stream& operator=(Sha256Stream&&) noexcept;
  ~Sha256Stream();
  void update(std::span<const std::uint8_t> bytes);
  Digest32 finish();

 private:
  struct Ctx;
  std::unique_ptr<Ctx> ctx_;
};
Digest32 hmac_sha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message);

inline std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace rv::storage
