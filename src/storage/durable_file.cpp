/*
 * Writes files through a raw descriptor and pushes them, and the folder entries that name them, to
 * the device. The usual path is to open an OutFile, write, sync, close, then call rename_durably,
 * which syncs the target's folder. Neither close nor the destructor flushes, so sync has to come
 * first. Each failure returns as an error_code built from errno.
 */
#include "storage/durable_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace rv::storage {

std::error_code OutFile::open_with(const std::filesystem::path& path, int flags, unsigned mode, OutFile& out) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, mode);
  if (fd < 0) return last_error();
  // Reached only after the open succeeded, so a failed open leaves the file held in `out` as it
  // was. The assignment closes that file and sets both counters back to zero.
  out = OutFile();
  out.fd_ = fd;
  return {};
}

std::error_code OutFile::open(const std::filesystem::path& path, unsigned mode, OutFile& out) {
  return open_with(path, O_TRUNC, mode, out);
}

std::error_code OutFile::create_new(const std::filesystem::path& path, unsigned mode, OutFile& out) {
  return open_with(path, O_EXCL, mode, out);
}

OutFile::OutFile(OutFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      written_(std::exchange(other.written_, 0)),
      started_(std::exchange(other.started_, 0)) {}

OutFile& OutFile::operator=(OutFile&& other) noexcept {
  if (this != &other) {
    (void)close();
    fd_ = std::exchange(other.fd_, -1);
    written_ = std::exchange(other.written_, 0);
    started_ = std::exchange(other.started_, 0);
  }
  return *this;
}

OutFile::~OutFile() { (void)close(); }

// On an error the bytes already written stay in the file and in written_. The counters double as
// file offsets, which holds because both ways of opening start with an empty file and nothing here
// seeks.
std::error_code OutFile::write(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
    written_ += static_cast<std::uint64_t>(n);
  }
  // A large file's pages go to the disk as they are written, not all at its fsync: one fsync of
  // hundreds of megabytes would hold up every other fsync on the disk (a bill's commit).
  if (written_ - started_ >= kWritebackChunk) {
    (void)::sync_file_range(fd_, static_cast<off_t>(started_), static_cast<off_t>(written_ - started_),
                            SYNC_FILE_RANGE_WRITE);
    // Two writes of 5 MiB start nothing at 5 and the range 0 to 10 MiB at 10. The mark moves even
    // if the call failed, since sync() still flushes the whole file and reports errors.
    started_ = written_;
  }
  return {};
}

std::error_code OutFile::sync() {
  while (::fsync(fd_) != 0) {
    if (errno != EINTR) return last_error();
  }
  return {};
}

std::error_code OutFile::close() {
  if (fd_ < 0) return {};
  // Cleared before the close, so a second close or the destructor cannot close a number the system
  // has since given to another file.
  int fd = std::exchange(fd_, -1);
  // Linux releases the descriptor even when close reports an error: never retry.
  if (::close(fd) != 0 && errno != EINTR) return last_error();
  return {};
}

namespace {

std::error_code sync_path(const std::filesystem::path& path, int flags) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
  if (fd < 0) return last_error();
  std::error_code result;
  while (::fsync(fd) != 0) {
    // Some file systems cannot sync a folder; a rename there is as safe as they make it.
    if (errno == EINTR) continue;
    if (errno != EINVAL && errno != ENOTSUP) result = last_error();
    break;
  }
  ::close(fd);
  return result;
}

}  // namespace

std::error_code sync_file(const std::filesystem::path& path) { return sync_path(path, 0); }

std::error_code sync_folder(const std::filesystem::path& folder) { return sync_path(folder, O_DIRECTORY); }

// The rename does not copy, so both paths must lie on one file system. An error from the folder
// sync comes after the rename took effect: `from` is then already gone.
std::error_code rename_durably(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code ec;
  std::filesystem::rename(from, to, ec);
  if (ec) return ec;
  return sync_folder(folder_of(to));
}

std::error_code create_folders(const std::filesystem::path& folder, unsigned mode) {
  std::filesystem::path at;
  for (const auto& part : folder) {
    at /= part;
    // A trailing slash yields an empty last part, which names nothing new to make.
    if (part.empty()) continue;
    if (::mkdir(at.c_str(), mode) == 0 || errno == EEXIST) continue;
    return last_error();
  }
  // EEXIST also comes back when a plain file has the name, so the end result is checked. An empty
  // path makes nothing and fails here.
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return ec ? ec : std::make_error_code(std::errc::not_a_directory);
  return {};
}

std::filesystem::path folder_of(const std::filesystem::path& path) {
  std::filesystem::path parent = path.parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

}  // namespace rv::storage
