/*
 * Brings a database from its recorded schema version to kLatestSchemaVersion by running the
 * compiled-in SQL batches in ascending order. Both entry points first read the version through
 * ensure_migrations_table, refuse a newer schema, return early when nothing is pending, and end in
 * apply_pending. They differ in what they do with an older database: run_migrations first writes
 * an encrypted copy of it, while migrate_new_database accepts version 0 alone. A failure at any
 * step stops the run, so the recorded version names the last migration that committed.
 */
#include "storage/migrations.hpp"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <string>
#include <system_error>

#include <fmt/core.h>

#include "domain/dates.hpp"
#include "domain/try.hpp"
#include "storage/migrations/migration_sql.hpp"

namespace rv::storage {
namespace {

// IF NOT EXISTS makes this a no-op on a file that already has the table, so it can run on every
// start before the version is known.
constexpr std::string_view kCreateMigrationsTable =
    "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, name TEXT NOT "
    "NULL, applied_at INTEGER NOT NULL) STRICT;";
constexpr std::string_view kPreMigrationFolder = "pre-migration";

StorageError newer_schema_error(std::int64_t current) {
  return StorageError::integrity(
      fmt::format("database schema v{} is newer than this app (v{}); install the matching update",
                  current, kLatestSchemaVersion));
}

// The file as it was, encrypted with the live key, before any migration touches it. A second
// connection writes it, so the shared one stays exactly as start-up opened it.
StorageResult<void> write_pre_migration_copy(const std::filesystem::path& db_path,
                                             DatabaseKeyView key,
                                             const std::filesystem::path& data_dir) {
  const std::filesystem::path folder = data_dir / kPreMigrationFolder;
  // Private like the data folder itself, whatever the umask: the copies are whole databases.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return std::unexpected(
        StorageError::integrity(std::error_code(errno, std::generic_category()).message()));
  }
  std::error_code error;
  // mkdir also reports EEXIST when a plain file has this name, so the path must still be checked
  // to be a folder.
  if (!std::filesystem::is_directory(folder, error)) {
    return std::unexpected(
        StorageError::integrity(std::make_error_code(std::errc::not_a_directory).message()));
  }

  // A start killed during its copy left a part of one; this start copies again.
  remove_cut_short_copies(folder);
  // The name carries the target version, not the one being left: going from 24 to 26 gives
  // "before-v26-<ms>.db". The time keeps copies from repeated attempts apart.
  const auto copy_path =
      folder / fmt::format("before-v{}-{}.db", kLatestSchemaVersion, domain::now_ms());
  RV_ASSIGN(Db source, open_database(db_path, key));
  return export_encrypted_durably(source, copy_path, key);
}

// One migration in its own transaction, recorded in schema_migrations with it.
StorageResult<void> apply_migration(Db& db, const Migration& migration) {
  // SQLite DDL is transactional, so the schema change and its schema_migrations row are kept or
  // dropped together.
  RV_TRY(db.exec("BEGIN DEFERRED"));
  // RV_TRY returns from the enclosing function; inside this lambda it leaves just the lambda, so a
  // failed statement still reaches the ROLLBACK below.
  auto applied = [&]() -> StorageResult<void> {
    RV_TRY(db.exec(migration.sql));
    RV_TRY(db.execute("INSERT INTO schema_migrations(version, name, applied_at) "
                      "VALUES (?1, ?2, ?3)",
                      migration.version, migration.name, domain::now_ms()));
    return {};
  }();
  if (!applied) {
    (void)db.exec("ROLLBACK");
    return applied;
  }
  auto committed = db.exec("COMMIT");
  if (!committed) {
    // A failed COMMIT can leave the transaction open, for example when the database is busy, or
    // SQLite may already have rolled it back. Autocommit is off just while a transaction is open,
    // so ROLLBACK is sent in that case alone.
    if (!sqlite3_get_autocommit(db.raw())) (void)db.exec("ROLLBACK");
    return committed;
  }
  return {};
}

StorageResult<void> apply_pending(Db& db, std::int64_t current) {
  for (const Migration& migration : migrations()) {
    // With current at 24, versions 1 to 24 are skipped and 25 and 26 run. This relies on the list
    // being in ascending order.
    if (migration.version <= current) continue;
    RV_TRY(apply_migration(db, migration));
  }
  return {};
}

}  // namespace

std::span<const Migration> migrations() {
  // The array length is kLatestSchemaVersion, so a new migration needs both an entry at the end
  // and a raised constant. Released entries keep their number, since databases record it and will
  // not run that version again.
  static const std::array<Migration, kLatestSchemaVersion> list = {{
      {1, "init", migration_sql::init()},
      {2, "medicines", migration_sql::medicines()},
      {3, "imports", migration_sql::imports()},
      {4, "sales", migration_sql::sales()},
      {5, "returns", migration_sql::returns()},
      {6, "purchases", migration_sql::purchases()},
      {7, "purchase_returns_orders", migration_sql::purchase_returns_orders()},
      {8, "stock_counts", migration_sql::stock_counts()},
      {9, "rx_orders_promises", migration_sql::rx_orders_promises()},
      {10, "day_closes", migration_sql::day_closes()},
      {11, "volume_indexes", migration_sql::volume_indexes()},
      {12, "medicine_list_index", migration_sql::medicine_list_index()},
      {13, "stock_indexes", migration_sql::stock_indexes()},
      {14, "khata_index", migration_sql::khata_index()},
      {15, "rx_order_indexes", migration_sql::rx_order_indexes()},
      {16, "report_indexes", migration_sql::report_indexes()},
      {17, "medicine_search_indexes", migration_sql::medicine_search_indexes()},
      {18, "purchase_line_medicine_index", migration_sql::purchase_line_medicine_index()},
      {19, "counter_read_indexes", migration_sql::counter_read_indexes()},
      {20, "supplier_ledger_index", migration_sql::supplier_ledger_index()},
      {21, "report_read_indexes", migration_sql::report_read_indexes()},
      {22, "medicine_name_prefix_index", migration_sql::medicine_name_prefix_index()},
      {23, "customer_balances", migration_sql::customer_balances()},
      {24, "live_customer_names", migration_sql::live_customer_names()},
      {25, "list_figures", migration_sql::list_figures()},
      {26, "report_scan_indexes", migration_sql::report_scan_indexes()},
  }};
  return list;
}

StorageResult<std::int64_t> ensure_migrations_table(Db& db) {
  RV_TRY(db.exec(kCreateMigrationsTable));
  // max() over an empty table is NULL; coalesce turns that into version 0.
  return db.query_int("SELECT coalesce(max(version), 0) FROM schema_migrations");
}

StorageResult<void> run_migrations(Db& db, const std::filesystem::path& db_path,
                                   DatabaseKeyView key, const std::filesystem::path& data_dir) {
  RV_ASSIGN(const std::int64_t current, ensure_migrations_table(db));
  // This comes before the copy and before any migration, so a newer database is left as it was.
  if (current > kLatestSchemaVersion) return std::unexpected(newer_schema_error(current));
  if (current == kLatestSchemaVersion) return {};
  // A new, empty file has nothing worth keeping.
  if (current >= 1) RV_TRY(write_pre_migration_copy(db_path, key, data_dir));
  return apply_pending(db, current);
}

StorageResult<void> migrate_new_database(Db& db) {
  RV_ASSIGN(const std::int64_t current, ensure_migrations_table(db));
  if (current > kLatestSchemaVersion) return std::unexpected(newer_schema_error(current));
  if (current == kLatestSchemaVersion) return {};
  // Versions from 1 up to one below the newest end here, because this path makes no copy to fall
  // back on.
  if (current != 0) {
    return std::unexpected(StorageError::integrity(fmt::format(
        "database schema v{} must be upgraded by the start-up migration", current)));
  }
  return apply_pending(db, 0);
}

}  // namespace rv::storage
