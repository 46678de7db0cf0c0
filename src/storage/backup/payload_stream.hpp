#pragma once
// A backup's payload made and checked through a fixed amount of memory, whatever the size of
// the database: files are read and written a megabyte at a time, and the RVBAK2 image lives in
// a scratch file (scratch_file.hpp), never whole in memory.
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "storage/backup/backup_crypto.hpp"
#include "storage/backup/gcm_stream.hpp"
#include "storage/backup/backup_error.hpp"
#include "storage/durable_file.hpp"

namespace rv::storage {

inline constexpr std::size_t kStreamChunk = std::size_t{1} << 20;

struct PayloadDigest {
  std::uint64_t length = 0;
  std::string sha256_hex;  // lower-case
};

// RVBAK2: the plain image in the scratch file `image`, raw-deflated at level 1 and sealed with
// AES-256-GCM under `payload_key` and the payload's associated data, written to the new file
// `out` (0600) as nonce, ciphertext and tag. Storage "backup image: {}" when compressing or
// sealing fails, Io for the files.
BackupOr<PayloadDigest> seal_image_file(const std::filesystem::path& image, const Key32& payload_key,
                                        const std::filesystem::path& out);

// The length and SHA-256 of a whole file (RVBAK1: the encrypted copy is the payload). Io.
BackupOr<PayloadDigest> digest_file(const std::filesystem::path& path);

// Every byte of `source` from `offset` to its end, appended to `out`.
std::error_code append_file(OutFile& out, const std::filesystem::path& source, std::uint64_t offset = 0);

// The whole read-back of a written file, as verify_backup_file promises, streamed: the header,
// the checksum, then the payload decrypted and inflated into a scratch image (RVBAK2) or
// copied into a temporary file (RVBAK1), both in `scratch_folder`, and the integrity check. The
// same errors as reading the file whole would give; nothing is left behind.
BackupOr<void> verify_backup_stream(const std::filesystem::path& path, const Key32& master_key,
                                    const std::filesystem::path& scratch_folder);

}  // namespace rv::storage
