#pragma once
// Argon2 with its work area in memory mapped for the one run and unmapped when it ends.
//
// Through malloc, glibc serves a block the size of a staff password's work area (19 MiB) from
// the calling thread's arena once its mmap threshold has grown past it, and keeps the block
// after it is freed: every worker thread that ever checked a password would hold one for good.
#include <argon2.h>

#include <cstdint>
#include <span>

namespace rv::storage {

// The raw hash of `secret` with `salt` into all of `out`, at `m_kib` KiB, `t` passes and `p`
// lanes. ARGON2_OK or the library's code (a cost, salt or output length it refuses, or memory
// that cannot be mapped). Thread-safe.
int argon2_raw_mapped(argon2_type type, std::uint32_t version, std::uint32_t m_kib,
                      std::uint32_t t, std::uint32_t p,
                      std::span<const std::uint8_t> secret, std::span<const std::uint8_t> salt,
                      std::span<std::uint8_t> out);

}  // namespace rv::storage
