/*
 * Answers each question about the audit log with a single aggregate query.
 */
#include "storage/backup/backup_marks.hpp"

#include "domain/try.hpp"

namespace rv::storage {

StorageResult<std::int64_t> last_audit_row(Db& db) {
  return db.query_int("SELECT COALESCE(MAX(rowid), 0) FROM audit_log");
}

// Both bounds are excluded: marks 5 and 9 count rows 6 to 8.
StorageResult<std::int64_t> count_changes_between(Db& db, std::int64_t after, std::int64_t before) {
  return db.query_int(
      "SELECT count(*) FROM audit_log WHERE rowid > ?1 AND rowid < ?2 "
      "AND action NOT IN ('backup.create', 'backup.failed')",
      after, before);
}

StorageResult<std::optional<std::int64_t>> find_first_backup_time(Db& db) {
  // MIN over no matching entries still yields one row, holding NULL.
  RV_ASSIGN(auto row, db.query_row("SELECT MIN(at) FROM audit_log WHERE action = 'backup.create'"));
  if (!row) return std::optional<std::int64_t>{};
  return row->opt_int64(0);
}

}  // namespace rv::storage
