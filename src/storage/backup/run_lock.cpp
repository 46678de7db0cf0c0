#include "storage/backup/run_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "storage/backup/backup_file.hpp"
#include "storage/durable_file.hpp"

namespace rv::storage {

BackupFolderLock::BackupFolderLock(BackupFolderLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

BackupFolderLock& BackupFolderLock::operator=(BackupFolderLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

BackupFolderLock::~BackupFolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

BackupOr<BackupFolderLock> lock_backup_folder(const std::filesystem::path& folder) {
  if (auto made = create_folders(folder, 0700)) return std::unexpected(BackupError::io(made.message()));
  BackupFolderLock lock;
  // The folder itself carries the lock: no file of ours sits beside the backups.
  lock.fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lock.fd_ < 0) return std::unexpected(BackupError::io(std::error_code(errno, std::generic_category()).message()));
  while (::flock(lock.fd_, LOCK_EX) != 0) {
    // A file system without locks (some network shares) leaves only the in-process guard.
    if (errno == EINTR) continue;
    if (errno == ENOLCK || errno == EOPNOTSUPP) break;
    return std::unexpected(BackupError::io(std::error_code(errno, std::generic_category()).message()));
  }
  remove_stale_run_files(folder);
  return lock;
}

}  // namespace rv::storage
