/*
 * Supplies the SQL of migration 1, which lays the base tables: key/value settings, counters, the
 * change log, the audit log and the users. The migration runner executes the text as one batch,
 * and the later migrations build on it.
 */
#include "storage/migrations/migration_sql.hpp"

namespace rv::storage::migration_sql {

std::string_view init() {
  // Triggers abort every UPDATE and DELETE on audit_log, so a correction has to be a new row.
  // AUTOINCREMENT keeps a seq from being reused in either log. The two unique indexes on users
  // cover live rows alone: a username is free again once its user has deleted_at set, and at most
  // one live user can have is_owner = 1, so a handover must clear the old owner before it sets the
  // new one.
  return R"sql(
CREATE TABLE meta (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
) STRICT;

CREATE TABLE counters (
  scope TEXT PRIMARY KEY,
  value INTEGER NOT NULL
) STRICT;

CREATE TABLE change_log (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  at INTEGER NOT NULL,
  device_id TEXT NOT NULL,
  entity TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  op TEXT NOT NULL CHECK (op IN ('insert','update','delete')),
  payload TEXT NOT NULL,
  synced_at INTEGER
) STRICT;

CREATE TABLE audit_log (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  id TEXT NOT NULL UNIQUE,
  at INTEGER NOT NULL,
  user_id TEXT,
  action TEXT NOT NULL,
  entity TEXT,
  entity_id TEXT,
  detail TEXT NOT NULL DEFAULT '{}',
  prev_hash TEXT NOT NULL,
  hash TEXT NOT NULL
) STRICT;
CREATE INDEX audit_entity ON audit_log(entity, entity_id);
CREATE INDEX audit_at ON audit_log(at);
CREATE TRIGGER audit_no_update BEFORE UPDATE ON audit_log
BEGIN
  SELECT RAISE(ABORT, 'audit log is append-only');
END;
CREATE TRIGGER audit_no_delete BEFORE DELETE ON audit_log
BEGIN
  SELECT RAISE(ABORT, 'audit log is append-only');
END;

CREATE TABLE users (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL,
  branch_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  created_by TEXT,
  updated_at INTEGER NOT NULL,
  version INTEGER NOT NULL DEFAULT 1,
  deleted_at INTEGER,
  username TEXT NOT NULL,
  display_name TEXT NOT NULL,
  role TEXT NOT NULL CHECK (role IN ('admin','pharmacist','cashier','store')),
  extra_roles TEXT NOT NULL DEFAULT '',
  password_hash TEXT NOT NULL,
  active INTEGER NOT NULL DEFAULT 1,
  must_change_pw INTEGER NOT NULL DEFAULT 0,
  failed_attempts INTEGER NOT NULL DEFAULT 0,
  locked_until INTEGER,
  qualification TEXT NOT NULL DEFAULT '',
  registration_no TEXT NOT NULL DEFAULT '',
  signature_png BLOB,
  is_owner INTEGER NOT NULL DEFAULT 0
) STRICT;
CREATE UNIQUE INDEX users_username ON users(username) WHERE deleted_at IS NULL;
CREATE UNIQUE INDEX users_one_owner ON users(is_owner) WHERE is_owner = 1 AND deleted_at IS NULL;
)sql";
}

}  // namespace rv::storage::migration_sql
