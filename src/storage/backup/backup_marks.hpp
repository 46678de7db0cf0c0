#pragma once
// What a backup reads of the audit log: the newest entry's place (the mark an image is taken
// at), the entries between two marks that are not backups' own, and the first backup's time.
// The caller holds the database lock.
#include <cstdint>
#include <optional>

#include "storage/sqlite.hpp"

namespace rv::storage {

// The rowid of the newest audit entry; 0 when the log is empty.
StorageResult<std::int64_t> last_audit_row(Db& db);

// The entries after `after` and before `before` other than "backup.create" and "backup.failed".
StorageResult<std::int64_t> count_changes_between(Db& db, std::int64_t after, std::int64_t before);

// The time of the first "backup.create" entry, if any.
StorageResult<std::optional<std::int64_t>> find_first_backup_time(Db& db);

}  // namespace rv::storage
