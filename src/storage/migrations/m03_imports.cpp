/*
 * Supplies the SQL of migration 3, which records each import and links medicines and batches to
 * the import they came from.
 */
#include "storage/migrations/migration_sql.hpp"

namespace rv::storage::migration_sql {

std::string_view imports() {
  // Rows that existed before get a NULL import_id, and the partial indexes leave them out.
  // imports_sha is not unique, so the schema lets the same file be recorded twice.
  return R"sql(
CREATE TABLE imports (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL,
  branch_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  created_by TEXT,
  updated_at INTEGER NOT NULL,
  version INTEGER NOT NULL DEFAULT 1,
  deleted_at INTEGER,
  file_name TEXT NOT NULL,
  file_sha256 TEXT NOT NULL,
  source TEXT NOT NULL DEFAULT '',
  rows INTEGER NOT NULL,
  new_medicines INTEGER NOT NULL,
  batches INTEGER NOT NULL,
  units INTEGER NOT NULL,
  undone_at INTEGER,
  undone_by TEXT
) STRICT;
CREATE INDEX imports_sha ON imports(file_sha256);

ALTER TABLE medicines ADD COLUMN import_id TEXT REFERENCES imports(id);
ALTER TABLE batches ADD COLUMN import_id TEXT REFERENCES imports(id);
CREATE INDEX medicines_import ON medicines(import_id) WHERE import_id IS NOT NULL;
CREATE INDEX batches_import ON batches(import_id) WHERE import_id IS NOT NULL;
)sql";
}

}  // namespace rv::storage::migration_sql
