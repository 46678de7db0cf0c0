#pragma once
// How a failure of the backup subsystem reaches the user. Only the variant and the display
// text matter: a bad file or a wrong secret is something the user can correct (Validation);
// everything else is a fault (Internal). Even a StorageError inside a backup error keeps its
// raw display text: map_storage_error is not applied to it.
#include <system_error>

#include "app/base/app_error.hpp"
#include "storage/backup/backup_error.hpp"

namespace rv::app {

AppError map_backup_error(const storage::BackupError& error);

// The I/O variant's answer, "io: {}" with the operating system's text; start-up uses it for a
// restore swap that fails.
AppError backup_io_error(const std::error_code& error);

}  // namespace rv::app
