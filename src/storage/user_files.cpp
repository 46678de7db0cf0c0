#include "storage/user_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "storage/durable_file.hpp"
#include "storage/encoding.hpp"
#include "storage/random_bytes.hpp"

namespace rv::storage {
namespace fs = std::filesystem;

bool lies_inside(const fs::path& path, const fs::path& folder) {
  std::error_code ec;
  const fs::path resolved = fs::weakly_canonical(fs::absolute(path, ec), ec);
  if (ec) return false;
  fs::path base = fs::weakly_canonical(fs::absolute(folder, ec), ec);
  if (ec) return false;
  // "/a/b/" would end in an empty component that no path below it shares.
  if (!base.has_filename()) base = base.parent_path();
  return std::mismatch(base.begin(), base.end(), resolved.begin(), resolved.end()).first == base.end();
}

std::error_code write_file_atomically(const fs::path& path, std::span<const std::uint8_t> bytes,
                                      unsigned mode) {
  std::array<std::uint8_t, 6> tag{};
  if (auto random = fill_random(tag); !random) return std::make_error_code(std::errc::io_error);
  const fs::path temporary =
      path.parent_path() / ("." + path.filename().string() + "." + hex_encode(tag) + ".partial");
  OutFile out;
  if (auto failed = OutFile::create_new(temporary, mode, out)) return failed;
  std::error_code failed = out.write(bytes);
  if (!failed) failed = out.sync();
  if (const auto closed = out.close(); !failed) failed = closed;
  if (!failed) failed = rename_durably(temporary, path);
  if (failed) ::unlink(temporary.c_str());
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
