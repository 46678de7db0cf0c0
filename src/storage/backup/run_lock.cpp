/*
 * Serialises work in a backup folder with flock on an open descriptor of the folder itself. The
 * lock lives as long as the descriptor, so BackupFolderLock just owns it, and moving hands it on.
 * Both entry points clear stale files after the locking step; one waits for the lock and gives it
 * to the caller, the other gives up at once when it is taken and otherwise drops it on return.
 */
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
namespace {

std::error_code last_errno() { return {errno, std::generic_category()}; }

// The folder itself carries the lock: no file of ours sits beside the backups.
int open_folder(const std::filesystem::path& folder) {
  // Close-on-exec matters: a child program that inherited the descriptor would keep the lock held
  // after ours is closed.
  return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

bool locks_unsupported(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS; }

}  // namespace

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
  lock.fd_ = open_folder(folder);
  if (lock.fd_ < 0) return std::unexpected(BackupError::io(last_errno().message()));
  while (::flock(lock.fd_, LOCK_EX) != 0) {
    // A file system without locks (some network shares) leaves only the in-process guard.
    if (errno == EINTR) continue;
    if (locks_unsupported(errno)) break;
    return std::unexpected(BackupError::io(last_errno().message()));
  }
  remove_stale_run_files(folder);
  return lock;
}

bool remove_stale_run_files_when_idle(const std::filesystem::path& folder) {
  BackupFolderLock lock;
  lock.fd_ = open_folder(folder);
  if (lock.fd_ < 0) return false;
  // A separate open makes a separate lock holder, so this is refused even when the holder is in
  // our own process.
  while (::flock(lock.fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EINTR) return false;
  }
  remove_stale_run_files(folder);
  return true;
}

}  // namespace rv::storage
