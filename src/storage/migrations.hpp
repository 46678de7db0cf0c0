#pragma once
// The schema: numbered migrations compiled into the program, and the runner that
// brings a database file up to the newest version at start-up.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "storage/connection.hpp"
#include "storage/sqlite.hpp"
#include "storage/storage_error.hpp"

namespace rv::storage {

struct Migration {
  std::int64_t version = 0;
  std::string_view name;
  std::string_view sql;  // several statements, run as one batch
};

inline constexpr std::int64_t kLatestSchemaVersion = 26;

// All migrations in the order they are applied (versions 1 to kLatestSchemaVersion).
std::span<const Migration> migrations();

// Creates `schema_migrations` when missing; the schema version, the largest recorded
// version (0 for an empty table). Errors: Sqlite.
StorageResult<std::int64_t> ensure_migrations_table(Db& db);

// The start-up runner. Refuses a schema newer than this program (Integrity, file unchanged);
// before changing a file that already holds data it writes an encrypted copy
// "before-v<newest>-<utc ms>.db" into `data_dir`/pre-migration (a folder made with mode 0700;
// `data_dir` must exist) with the live key (a second connection on `db_path`), under that name
// only once it is whole (export_encrypted_durably); then each
// pending migration runs in its own transaction and is recorded in `schema_migrations`.
// Migrations committed before a failing one stay applied.
StorageResult<void> run_migrations(Db& db, const std::filesystem::path& db_path,
                                   DatabaseKeyView key, const std::filesystem::path& data_dir);

// Brings a new, empty database (schema version 0) to the newest version without any copy:
// for set-ups where no earlier data can exist, such as tests. A database that already holds
// migrations is refused with Integrity, since upgrading one needs run_migrations' copy.
StorageResult<void> migrate_new_database(Db& db);

}  // namespace rv::storage
