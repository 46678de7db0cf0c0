/*
 * Tests where a path lies, and reads or writes whole files. The path tests compare resolved paths
 * component by component. A write goes through create_temporary_sibling, then fills, syncs and
 * closes that file and renames it, so the target name is not touched before the data is on disk. A
 * read checks the opened file's type and size first, and its loop still bounds a file that changes
 * size meanwhile.
 */
#include "storage/user_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>

#include "storage/durable_file.hpp"
#include "storage/encoding.hpp"
#include "storage/random_bytes.hpp"

namespace rv::storage {
namespace fs = std::filesystem;

namespace {

// Absolute, with the existing part's links followed and "." and ".." resolved; none when that
// cannot be worked out.
std::optional<fs::path> resolved(const fs::path& path) {
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  if (ec) return std::nullopt;
  // weakly_canonical resolves the part that exists and normalises the rest, so a file not yet
  // created can be tested.
  fs::path canonical = fs::weakly_canonical(absolute, ec);
  if (ec) return std::nullopt;
  return canonical;
}

}  // namespace

bool lies_inside(const fs::path& path, const fs::path& folder) {
  const auto resolved_path = resolved(path);
  auto base = resolved(folder);
  // A path or folder that cannot be resolved also gives false.
  if (!resolved_path || !base) return false;
  // "/a/b/" would end in an empty component that no path below it shares.
  if (!base->has_filename()) base = base->parent_path();
  // Reaching the end of base means its components all matched: for /a/b, /a/b/c lies inside and
  // /a/bc does not.
  return std::mismatch(base->begin(), base->end(), resolved_path->begin(), resolved_path->end()).first ==
         base->end();
}

bool lies_inside_folder_named(const fs::path& path, std::string_view name) {
  const auto resolved_path = resolved(path);
  return resolved_path && std::ranges::any_of(*resolved_path, [&](const fs::path& part) { return part.native() == name; });
}

std::expected<TemporarySibling, std::error_code> create_temporary_sibling(const fs::path& path, unsigned mode) {
  std::array<std::uint8_t, 6> tag{};
  if (auto random = fill_random(tag); !random) return std::unexpected(std::make_error_code(std::errc::io_error));
  TemporarySibling made;
  // The sibling sits in the target's own folder because a rename cannot cross file systems.
  made.path = path.parent_path() / ("." + path.filename().string() + "." + hex_encode(tag) + ".partial");
  if (auto failed = OutFile::create_new(made.path, mode, made.file)) return std::unexpected(failed);
  return made;
}

std::error_code write_file_atomically(const fs::path& path, std::span<const std::uint8_t> bytes,
                                      unsigned mode) {
  auto temporary = create_temporary_sibling(path, mode);
  if (!temporary) return temporary.error();
  OutFile& out = temporary->file;
  std::error_code failed = out.write(bytes);
  if (!failed) failed = out.sync();
  // The file is closed even after a failed write, but the first error is the one kept.
  if (const auto closed = out.close(); !failed) failed = closed;
  // Renaming before the sync could leave the target name on incomplete data after a power cut.
  if (!failed) failed = rename_durably(temporary->path, path);
  if (failed) ::unlink(temporary->path.c_str());
  return failed;
}

std::expected<std::vector<std::uint8_t>, std::error_code> read_picked_file(const fs::path& path,
                                                                           std::uint64_t limit) {
  const auto failed = [](std::errc code) { return std::unexpected(std::make_error_code(code)); };
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return std::unexpected(std::error_code(errno, std::generic_category()));
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  // Asking the descriptor, not the path, makes the checked file the one that is read.
  if (::fstat(fd, &info) != 0) return std::unexpected(std::error_code(errno, std::generic_category()));
  if (S_ISDIR(info.st_mode)) return failed(std::errc::is_a_directory);
  if (!S_ISREG(info.st_mode)) return failed(std::errc::invalid_argument);
  if (static_cast<std::uint64_t>(info.st_size) > limit) return failed(std::errc::file_too_large);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
  std::size_t filled = 0;
  for (;;) {
    // A file that grew since fstat still stops one byte past the limit.
    if (filled == bytes.size()) {
      if (bytes.size() > limit) return failed(std::errc::file_too_large);
      // The buffer starts at the file's size, so a full one must grow before read can report the
      // end: a 10-byte file with limit 10 grows to 11, the next read gives 0, and the result is
      // cut back to 10.
      bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(limit + 1, bytes.size() + 65536)));
    }
    const ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(std::error_code(errno, std::generic_category()));
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  if (filled > limit) return failed(std::errc::file_too_large);
  bytes.resize(filled);
  return bytes;
}

}  // namespace rv::storage
