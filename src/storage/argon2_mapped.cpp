/*
 * Fills an argon2_context by hand, because the library's own allocation hooks can only be set
 * there, and runs it once. The hooks map the work area with mmap and release it with munmap, and
 * no state is kept between calls.
 */
#include "storage/argon2_mapped.hpp"

#include <sys/mman.h>

namespace rv::storage {
namespace {

// libargon2 wipes the area before it hands it back.
int map_area(std::uint8_t** memory, std::size_t bytes) {
  void* area = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  *memory = area == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(area);
  // mmap signals failure with MAP_FAILED rather than null, so it is turned into null and an error
  // code that `argon2_ctx` can return.
  return *memory == nullptr ? ARGON2_MEMORY_ALLOCATION_ERROR : ARGON2_OK;
}

void unmap_area(std::uint8_t* memory, std::size_t bytes) {
  if (memory != nullptr) ::munmap(memory, bytes);
}

}  // namespace

int argon2_raw_mapped(argon2_type type, std::uint32_t version, std::uint32_t m_kib,
                      std::uint32_t t, std::uint32_t p,
                      std::span<const std::uint8_t> secret, std::span<const std::uint8_t> salt,
                      std::span<std::uint8_t> out) {
  // The context holds 32-bit lengths.
  if (out.size() > ARGON2_MAX_OUTLEN) return ARGON2_OUTPUT_TOO_LONG;
  // Without these checks the casts below would wrap: a length of 2^32 + 16 would become 16, and
  // only that much would be hashed.
  if (secret.size() > ARGON2_MAX_PWD_LENGTH) return ARGON2_PWD_TOO_LONG;
  if (salt.size() > ARGON2_MAX_SALT_LENGTH) return ARGON2_SALT_TOO_LONG;
  // Zeroed first, so the optional key and associated data stay absent; `secret` goes in as the
  // password.
  argon2_context context{};
  context.out = out.data();
  context.outlen = static_cast<std::uint32_t>(out.size());
  // The library only reads these (no clear-password flag is set).
  context.pwd = const_cast<std::uint8_t*>(secret.data());
  context.pwdlen = static_cast<std::uint32_t>(secret.size());
  context.salt = const_cast<std::uint8_t*>(salt.data());
  context.saltlen = static_cast<std::uint32_t>(salt.size());
  context.t_cost = t;
  context.m_cost = m_kib;
  context.lanes = p;
  // One thread per lane; the lane count affects the hash, the thread count does not.
  context.threads = p;
  context.version = version;
  context.allocate_cbk = map_area;
  context.free_cbk = unmap_area;
  context.flags = ARGON2_DEFAULT_FLAGS;
  return argon2_ctx(&context, type);
}

}  // namespace rv::storage
