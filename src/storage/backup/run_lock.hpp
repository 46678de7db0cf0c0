#pragma once
// One backup run at a time in a folder the program writes backup files into (the backup
// folder, a pendrive's "Rivano-Backups", the data folder while a restore is staged), also across
// processes (an installer's run beside the program's own): the holder keeps an exclusive lock
// on the folder itself while it works there. Whoever holds the lock knows no one else is
// writing there, so what a killed run, copy or restore left (remove_stale_run_files) is cleared
// then.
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
  friend bool remove_stale_run_files_when_idle(const std::filesystem::path& folder);
  int fd_ = -1;
};

// Creates the folder (0700), waits for its lock, then removes stale run files
// (remove_stale_run_files). Io when the folder cannot be made or opened.
BackupOr<BackupFolderLock> lock_backup_folder(const std::filesystem::path& folder);

// For start-up: the stale run files of an existing folder removed when its lock is free at this
// moment. Never waits, never creates the folder, and leaves everything on a file system without
// locks (a run of another process could be writing there). Whether the folder was cleared.
bool remove_stale_run_files_when_idle(const std::filesystem::path& folder);

}  // namespace rv::storage
