#pragma once
// Scratch files for a backup's plain database image. The image is an unencrypted database, so
// it never touches the disk in the clear: every byte is encrypted with AES-256-CTR under a key
// made at random for this process and kept only in its memory, at the byte's own offset, so
// the engine can read and write it anywhere. A scratch file left by a killed process cannot be
// read by anyone and is removed as stale. The engine reaches them through the VFS named by
// scratch_vfs_name(); the streams of the backup writer and reader read and write them directly.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>

namespace rv::storage {

// Registers the VFS on first use; the name to give as "vfs=" in a "file:" URI.
const char* scratch_vfs_name();

// XORs the key stream at byte `offset` of a scratch file into `bytes`: encrypts plain bytes,
// decrypts stored ones.
void scratch_crypt(std::uint64_t offset, std::span<std::uint8_t> bytes);

// "file:{path, escaped}?vfs={scratch}" and `extra` (e.g. "&mode=ro"), for ATTACH or open.
std::string scratch_uri(const std::filesystem::path& path, std::string_view extra = "");

}  // namespace rv::storage
