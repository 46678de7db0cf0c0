#pragma once
// One backup run at a time in a backup folder, also across processes (an installer's run
// beside the program's own): the run holds an exclusive lock on the folder itself while it
// writes there. Whoever takes the lock knows no run is writing, so what a killed run left (its
// part and temporary files) is cleared then.
#include <filesystem>

#include "storage/backup/backup_error.hpp"

namespace rv::storage {

class BackupFolderLock {
 public:
  BackupFolderLock() = default;
  BackupFolderLock(BackupFolderLock&& other) noexcept;
  BackupFolderLock& operator=(BackupFolderLock&& other) noexcept;
  BackupFolderLock(const BackupFolderLock&) = delete;
  BackupFolderLock& operator=(const BackupFolderLock&) = delete;
  ~BackupFolderLock();

 private:
  friend BackupOr<BackupFolderLock> lock_backup_folder(const std::filesystem::path& folder);
  int fd_ = -1;
};

// Creates the folder (0700), waits for its lock, then removes stale run files
// (remove_stale_run_files). Io when the folder cannot be made or opened.
BackupOr<BackupFolderLock> lock_backup_folder(const std::filesystem::path& folder);

}  // namespace rv::storage
