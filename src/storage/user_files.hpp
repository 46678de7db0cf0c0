#pragma once
// Files written where the user chose, outside the data folder.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <system_error>
#include <vector>

namespace rv::storage {

// Whether `path`, with its existing part's links followed and "." and ".." resolved, is
// `folder` or lies below it (compared component by component, the folder resolved the same way).
bool lies_inside(const std::filesystem::path& path, const std::filesystem::path& folder);

// Every file the program writes for the user goes through here. Writes `bytes` to a new
// temporary sibling of `path` (`mode` before the umask), syncs it, renames it over `path`
// (a link of that name is replaced, never followed) and syncs the folder, so "Saved" survives
// a power cut. A failure leaves `path` as it was and removes the sibling; the error is the
// system's.
std::error_code write_file_atomically(const std::filesystem::path& path,
                                      std::span<const std::uint8_t> bytes, unsigned mode = 0666);

// The whole of a file the user picked, when it is a regular file (links followed) of at most
// `limit` bytes. A folder is is_a_directory, a device, pipe or socket invalid_argument, and a
// larger file file_too_large, all answered before more than `limit` bytes are read; the
// file is never opened in a way that can block (a pipe with no writer).
std::expected<std::vector<std::uint8_t>, std::error_code> read_picked_file(const std::filesystem::path& path,
                                                                           std::uint64_t limit);

}  // namespace rv::storage
