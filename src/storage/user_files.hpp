#pragma once
// Files written where the user chose, outside the data folder.
#include <filesystem>
#include <span>
#include <system_error>

namespace rv::storage {

// Whether `path`, with its existing part's links followed and "." and ".." resolved, is
// `folder` or lies below it (compared component by component, the folder resolved the same way).
bool lies_inside(const std::filesystem::path& path, const std::filesystem::path& folder);

// Writes `bytes` to a new temporary sibling of `path` (mode 0666 before the umask), flushes it
// and renames it over `path`. A failure leaves `path` as it was and removes the sibling; the
// error is the system's.
std::error_code write_file_atomically(const std::filesystem::path& path,
                                      std::span<const std::uint8_t> bytes);

}  // namespace rv::storage
