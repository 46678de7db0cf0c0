#pragma once
// Files written where the user chose, outside the data folder.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string_view>
#include <system_error>
#include <vector>

#include "storage/durable_file.hpp"

namespace rv::storage {

// Whether `path`, with its existing part's links followed and "." and ".." resolved, is
// `folder` or lies below it (compared component by component, the folder resolved the same way).
bool lies_inside(const std::filesystem::path& path, const std::filesystem::path& folder);
// Whether `path`, resolved as lies_inside resolves it, is or lies below a folder named `name`
// (compared byte for byte), wherever that folder is.
bool lies_inside_folder_named(const std::filesystem::path& path, std::string_view name);

// A new, empty temporary sibling of `path`, ".{file name}.{12 random hex}.partial", made by
// an exclusive create (`mode` before the umask), so it is never a file that was there before;
// answered open for writing. The system's error when it cannot be made.
struct TemporarySibling {
  std::filesystem::path path;
  OutFile file;
};
std::expected<TemporarySibling, std::error_code> create_temporary_sibling(const std::filesystem::path& path,
                                                                         unsigned mode = 0666);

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
