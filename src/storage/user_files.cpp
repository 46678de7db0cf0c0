#include "storage/user_files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "storage/encoding.hpp"
#include "storage/random_bytes.hpp"

namespace rv::storage {
namespace fs = std::filesystem;

namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

std::error_code write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return last_error();
  }
  return {};
}

}  // namespace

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

std::error_code write_file_atomically(const fs::path& path, std::span<const std::uint8_t> bytes) {
  std::array<std::uint8_t, 6> tag{};
  if (auto random = fill_random(tag); !random) return std::make_error_code(std::errc::io_error);
  const fs::path temporary =
      path.parent_path() / ("." + path.filename().string() + "." + hex_encode(tag) + ".partial");
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return last_error();
  std::error_code failed = write_all(fd, bytes);
  if (::close(fd) != 0 && !failed) failed = last_error();
  if (!failed && ::rename(temporary.c_str(), path.c_str()) != 0) failed = last_error();
  if (failed) ::unlink(temporary.c_str());
  return failed;
}

}  // namespace rv::storage
