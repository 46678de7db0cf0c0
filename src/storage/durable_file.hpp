#pragma once
// Files that must survive a power cut once written: written whole, flushed to the device,
// renamed into place, and the rename itself flushed by syncing the folder (pendrives are
// vfat or exfat, which lose a rename that only sits in the page cache).
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <span>
#include <system_error>

namespace rv::storage {

// errno as an error code, read straight after the call that failed.
inline std::error_code last_error() { return {errno, std::generic_category()}; }

// One file open for writing. Closed (without a sync) on destruction.
class OutFile {
 public:
  // Creates the file or cuts an existing one to nothing; `mode` before the umask.
  static std::error_code open(const std::filesystem::path& path, unsigned mode, OutFile& out);
  // Creates the file only when nothing of that name exists (a link included).
  static std::error_code create_new(const std::filesystem::path& path, unsigned mode, OutFile& out);

  OutFile() = default;
  OutFile(OutFile&& other) noexcept;
  OutFile& operator=(OutFile&& other) noexcept;
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;
  ~OutFile();

  // Every byte, repeating short and interrupted writes.
  std::error_code write(std::span<const std::uint8_t> bytes);
  // fsync, repeated while interrupted.
  std::error_code sync();
  std::error_code close();

 private:
  static std::error_code open_with(const std::filesystem::path& path, int flags, unsigned mode, OutFile& out);
  static constexpr std::uint64_t kWritebackChunk = 8u << 20;
  int fd_ = -1;
  std::uint64_t written_ = 0;  // bytes written through this handle
  std::uint64_t started_ = 0;  // of which handed to the disk's writeback
};

// fsync of a file already written and closed by someone else (the engine's copies).
std::error_code sync_file(const std::filesystem::path& path);

// fsync of the folder itself, so that a rename or a new entry in it is on the device.
std::error_code sync_folder(const std::filesystem::path& folder);

// Renames `from` to `to` (replacing it) and syncs the folder of `to`.
std::error_code rename_durably(const std::filesystem::path& from, const std::filesystem::path& to);

// Creates the folder and its missing parents, each new one with `mode` (before the umask);
// folders that exist are left as they are.
std::error_code create_folders(const std::filesystem::path& folder, unsigned mode);

// The folder part of a path: "." when the path has none.
std::filesystem::path folder_of(const std::filesystem::path& path);

}  // namespace rv::storage
