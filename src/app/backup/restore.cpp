/*
 * Opens a backup file with a typed secret and rebuilds its database, either to count rows as a
 * trial or to leave it as a staged file in the data folder. Both uses go through open_backup and
 * then restore, which wipes the master key, so an opened backup can be restored only once. The
 * trial works in the temporary folder and records its outcome; staging works in the data folder
 * under that folder's lock. Errors travel as BackupError inside and are mapped to application
 * errors at the outer functions. The live database file is not replaced here.
 */
#include "app/backup/restore.hpp"

#include <system_error>

#include <nlohmann/json.hpp>

#include "app/auth/access.hpp"
#include "app/backup/backup_run.hpp"
#include "app/base/backup_error_map.hpp"
#include "app/base/guards.hpp"
#include "app/base/mapped.hpp"
#include "app/base/transaction.hpp"
#include "domain/dates.hpp"
#include "domain/try.hpp"
#include "storage/audit.hpp"
#include "storage/backup/backup_keys.hpp"
#include "storage/backup/restored_database.hpp"
#include "storage/backup/run_lock.hpp"
#include "storage/durable_file.hpp"
#include "storage/encoding.hpp"
#include "storage/meta.hpp"
#include "storage/migrations.hpp"
#include "storage/users/user_store.hpp"

namespace rv::app {
namespace {

namespace fs = std::filesystem;
using storage::BackupError;
using storage::BackupOr;
using storage::count_users;

// A backup file with its master key, unwrapped by the typed secret.
struct OpenedBackup {
  storage::BackupFileContents contents;
  storage::Key32 master_key{};
  // Declaring a destructor suppresses the implicit moves, so they are asked for explicitly;
  // copying stays impossible. A moved-from object still wipes its own key when it goes.
  OpenedBackup() = default;
  OpenedBackup(OpenedBackup&&) = default;
  OpenedBackup& operator=(OpenedBackup&&) = default;
  ~OpenedBackup() { storage::wipe(master_key); }
};

// The secret is tried as the backup password first, then as the recovery key; an error of
// either try ends it at once.
BackupOr<OpenedBackup> open_backup(const fs::path& path, std::string_view secret) {
  OpenedBackup opened;
  RV_ASSIGN(opened.contents, storage::read_backup_header(path));
  const Manifest& m = opened.contents.manifest;
  // An empty result means the secret does not fit, which is different from an error. Only the
  // empty result leads on to the recovery key.
  RV_ASSIGN(auto key, storage::unwrap_backup_master_key(m.salt_pw, m.wrapped_pw, secret, m.kdf));
  if (!key) {
    RV_ASSIGN(key, storage::unwrap_backup_master_key(m.salt_rk, m.wrapped_rk, secret, m.kdf));
  }
  if (!key) return std::unexpected(BackupError::wrong_secret());
  opened.master_key = *key;
  // The key now lives in opened, whose destructor wipes it; this local copy has to be wiped by
  // hand.
  storage::wipe(*key);
  return opened;
}

// The restored database of an opened backup; the master key is wiped as soon as it is used.
BackupOr<storage::RestoredDatabase> restore(OpenedBackup& opened, const fs::path& temp_folder) {
  const Manifest& m = opened.contents.manifest;
  // The result is held instead of returned directly, so that the key is wiped after a failed
  // restore too.
  auto restored = storage::restore_backup_payload(m.plain_len, m.format, opened.contents.payload,
                                                  opened.master_key, temp_folder);
  storage::wipe(opened.master_key);
  return restored;
}

BackupOr<RestoreTest> run_restore_test(const fs::path& path, std::string_view secret) {
  RV_ASSIGN(OpenedBackup opened, open_backup(path, secret));
  std::error_code ec;
  fs::path temp_folder = fs::temp_directory_path(ec);
  // Without a usable temporary folder from the system, the usual one is tried.
  if (ec) temp_folder = "/tmp";
  RV_ASSIGN(storage::RestoredDatabase restored, restore(opened, temp_folder));
  // The steps run inside a lambda so that any of them can return early while the restored copy is
  // still discarded below. The check comes before the counts, so rows are counted only in a
  // database that passed it.
  auto counted = [&]() -> BackupOr<RestoreTest> {
    RV_TRY(storage::check_restored_database(restored));
    const Manifest& m = opened.contents.manifest;
    RestoreTest test{m.created_at, m.shop_name, m.app_version, 0, 0};
    auto users = storage::count_restored_rows(restored, storage::RestoredTable::Users);
    if (!users) return std::unexpected(BackupError::from_storage(users.error()));
    auto activity = storage::count_restored_rows(restored, storage::RestoredTable::AuditLog);
    if (!activity) return std::unexpected(BackupError::from_storage(activity.error()));
    test.users = *users;
    test.activity = *activity;
    return test;
  }();
  storage::discard_restored_database(restored);
  return counted;
}

// A failed test is audited as well, with ok false and no backup time. The note and the time of the
// last test are written in one transaction.
AppResult<void> write_restore_test_record(AppState& app, const storage::RowId& user,
                                          const BackupOr<RestoreTest>& outcome) {
  nlohmann::json detail = {{"ok", outcome.has_value()},
                           {"backup_at", outcome ? nlohmann::json(outcome->created_at) : nlohmann::json()}};
  return write_in_transaction(app, AuditNote{user, "backup.restore_tested", std::nullopt, std::move(detail)},
                              [&](storage::Db& db) -> storage::StorageResult<void> {
                                // Success is returned without storing a time: the note is kept,
                                // but a failed test does not put off the next restore-test
                                // reminder.
                                if (!outcome) return {};
                                return storage::meta_set(db, kLastRestoreTestAtKey, std::to_string(domain::now_ms()));
                              });
}

// The checked database written under the live key beside the staged file, synced, and renamed
// over it: start-up never finds a part-written staged file.
BackupOr<void> write_staged_file(storage::RestoredDatabase& restored, const fs::path& data_dir,
                                 storage::DatabaseKeyView key) {
  const fs::path temp = storage::make_temp_backup_path(data_dir);
  auto written = [&]() -> BackupOr<void> {
    RV_TRY(storage::rekey_restored_database(temp, restored, key));
    // Synced before the rename, because otherwise a power cut could leave the final name pointing
    // at incomplete contents.
    if (auto failed = storage::sync_file(temp)) return std::unexpected(BackupError::io(failed.message()));
    if (auto failed = storage::rename_durably(temp, data_dir / kStagedRestoreName)) {
      return std::unexpected(BackupError::io(failed.message()));
    }
    return {};
  }();
  // After a successful rename the temporary name is already gone, so only the failed path has
  // something to clear.
  if (!written) storage::remove_wal_files(temp);
  return written;
}

// All checks come before the write, so a refused backup leaves an already staged file as it was.
// An older schema version is accepted.
AppResult<void> stage_checked(storage::RestoredDatabase& restored, const Manifest& manifest,
                              const fs::path& data_dir, storage::DatabaseKeyView key) {
  if (auto checked = storage::check_restored_database(restored); !checked) {
    return std::unexpected(map_backup_error(checked.error()));
  }
  // The manifest is not authenticated: the version comes from the database itself.
  auto version = storage::restored_schema_version(restored);
  if (!version) {
    return std::unexpected(map_backup_error(BackupError::damaged(storage::describe_storage_error(version.error()))));
  }
  // Compared before the upper limit: a manifest saying 5 with a database saying 6 is reported as
  // damaged, even if 6 is also too new. The advice to update appears only when both agree.
  if (*version != manifest.schema_version) {
    return std::unexpected(map_backup_error(BackupError::damaged("schema version differs from the manifest")));
  }
  if (*version > storage::kLatestSchemaVersion) {
    return std::unexpected(validation_error("This backup is from a newer version of the app. Update the app first."));
  }
  if (auto staged = write_staged_file(restored, data_dir, key); !staged) {
    return std::unexpected(map_backup_error(staged.error()));
  }
  return {};
}

// The lock is released on return, so two calls are two separate looks at the table.
AppResult<std::int64_t> users_now(AppState& app) {
  RV_ASSIGN(DbGuard db, lock_db(app));
  return read_or_map(count_users(*db));
}

}  // namespace

AppResult<RestoreTest> test_backup_file(AppState& app, const Actor& actor, const fs::path& path,
                                        std::string_view secret) {
  const BackupOr<RestoreTest> outcome = run_restore_test(path, secret);
  // Recorded before the outcome is examined, so that failures are logged too. If the record cannot
  // be written, that error is returned in place of the test's result.
  RV_TRY(write_restore_test_record(app, actor.user_id, outcome));
  if (!outcome) return std::unexpected(map_backup_error(outcome.error()));
  return *outcome;
}

AppResult<Manifest> restore_to_staging(const fs::path& data_dir, storage::SecretStore& secrets,
                                       const fs::path& path, std::string_view secret) {
  // Fetched first, so a missing live key ends the call before the backup file is read.
  auto live_key = secrets.get_secret(storage::kDatabaseKeyName);
  if (!live_key) return std::unexpected(crypto_error_to_app_error(live_key.error()));
  // Holds a reference to the key and wipes it on every way out. It is declared after live_key and
  // so destroyed before it, while the key still exists.
  struct KeyWipe {
    storage::SecretBytes& key;
    ~KeyWipe() { storage::wipe(key); }
  } wipe_key{*live_key};

  // The secret is tried before the lock is taken, so a wrong one is refused without holding the
  // folder.
  auto opened = open_backup(path, secret);
  if (!opened) return std::unexpected(map_backup_error(opened.error()));
  // Held while the copies of the shop are in the data folder, so that start-up never takes
  // them for a killed staging's.
  auto folder_lock = storage::lock_backup_folder(data_dir);
  if (!folder_lock) return std::unexpected(map_backup_error(folder_lock.error()));
  auto restored = restore(*opened, data_dir);
  if (!restored) return std::unexpected(map_backup_error(restored.error()));
  auto staged = stage_checked(*restored, opened->contents.manifest, data_dir, *live_key);
  // Discarded whether or not staging worked, and before the folder lock is released at the end of
  // the function.
  storage::discard_restored_database(*restored);
  if (!staged) return std::unexpected(std::move(staged.error()));
  return std::move(opened->contents.manifest);
}

AppResult<Manifest> restore_to_staging(AppState& app, const fs::path& path, std::string_view secret) {
  return restore_to_staging(app.data_dir, *app.secrets, path, secret);
}

AppResult<Manifest> stage_backup_restore(AppState& app, const Actor& actor, const fs::path& path,
                                         std::string_view secret) {
  RV_ASSIGN(Manifest manifest, restore_to_staging(app, path, secret));
  // The note follows the staging, so a wrong secret or a damaged file leaves no entry saying that
  // a restore was staged.
  RV_TRY(write_audit_note(app, AuditNote{actor.user_id, "backup.restore_staged", std::nullopt,
                                         nlohmann::json{{"backup_at", manifest.created_at}}}));
  return manifest;
}

AppResult<Manifest> restore_fresh_install(AppState& app, const fs::path& path, std::string_view secret) {
  // This path has no actor and asks for no permission; having no users yet is what allows it.
  RV_ASSIGN(std::int64_t before, users_now(app));
  if (before > 0) return std::unexpected(permission_error());
  RV_ASSIGN(Manifest manifest, restore_to_staging(app, path, secret));
  // Counted again because the database lock was free during the long restore, and an account may
  // have been created meanwhile.
  auto after = users_now(app);
  // A count that fails is treated like a found user: the staged file is removed first, then the
  // error is returned.
  if (!after || *after > 0) {
    // A failed removal is not reported, so that the caller still gets the reason for the refusal.
    std::error_code ignored;
    fs::remove(app.data_dir / kStagedRestoreName, ignored);
    if (!after) return std::unexpected(std::move(after.error()));
    return std::unexpected(permission_error());
  }
  return manifest;
}

}  // namespace rv::app
