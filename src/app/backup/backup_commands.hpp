#pragma once
// The backup screen's operations as the command rows call them (the row passes the
// backup_manage guard first), their argument records and the layouts of every backup record
// that crosses the wire.
#include <optional>
#include <string>
#include <vector>

#include "app/backup/backup_run.hpp"
#include "app/backup/backup_secrets.hpp"
#include "app/backup/backup_status.hpp"
#include "app/backup/restore.hpp"
#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "app/wire/reader.hpp"
#include "storage/backup/backup_file.hpp"
#include "storage/backup/backup_listing.hpp"
#include "storage/backup/backup_writer.hpp"

namespace rv::app {

// A backup file and the typed backup password or recovery key, wiped when the record ends.
struct BackupFileArgs {
  BackupFileArgs() = default;
  BackupFileArgs(std::string path, std::string secret) : path(std::move(path)), secret(std::move(secret)) {}
  BackupFileArgs(const BackupFileArgs&) = default;
  BackupFileArgs(BackupFileArgs&&) = default;
  BackupFileArgs& operator=(const BackupFileArgs&) = default;
  BackupFileArgs& operator=(BackupFileArgs&&) = default;
  ~BackupFileArgs();

  std::string path;
  std::string secret;
};

struct BackupPathArgs {
  std::string path;
};

struct RunBackupArgs {
  std::optional<std::string> dest;  // a chosen place; "Rivano-Backups" is made inside it
};

AppResult<BackupStatus> backup_status(AppState& app, const Actor& actor);
AppResult<std::vector<BackupAlert>> backup_alerts(AppState& app, const Actor& actor);
AppResult<RestoreTest> test_backup(AppState& app, const Actor& actor, const BackupFileArgs& args);
// A manual run by the actor. A dest that is empty after trimming is no chosen place;
// otherwise dest as sent, with "Rivano-Backups" appended, replaces the pendrive search.
AppResult<BackupResult> run_backup(AppState& app, const Actor& actor, const RunBackupArgs& args);
AppResult<Manifest> stage_restore(AppState& app, const Actor& actor, const BackupFileArgs& args);
// The backup offered once today's day close is saved; refused while today has no close.
AppResult<BackupResult> backup_after_close(AppState& app, const Actor& actor);

// The manifest of a file, after its length and checksum; nothing is decrypted or recorded.
// Needs no session and no database.
AppResult<Manifest> inspect_backup(const BackupPathArgs& args);

}  // namespace rv::app

namespace rv::app::wire {
template <> const RecordSpec<BackupFileArgs>& WireRecord<BackupFileArgs>::layout();
// path.
template <> const RecordSpec<BackupPathArgs>& WireRecord<BackupPathArgs>::layout();
// dest (optional).
template <> const RecordSpec<RunBackupArgs>& WireRecord<RunBackupArgs>::layout();
template <> const RecordSpec<ChangeBackupPasswordArgs>& WireRecord<ChangeBackupPasswordArgs>::layout();
// password.
template <> const RecordSpec<BackupPasswordArgs>& WireRecord<BackupPasswordArgs>::layout();
template <> const RecordSpec<storage::BackupResult>& WireRecord<storage::BackupResult>::layout();
template <> const RecordSpec<storage::Kdf>& WireRecord<storage::Kdf>::layout();
// The thirteen keys of the file's manifest line, in its order.
template <> const RecordSpec<storage::Manifest>& WireRecord<storage::Manifest>::layout();
template <> const RecordSpec<storage::BackupFile>& WireRecord<storage::BackupFile>::layout();
template <> const RecordSpec<Volume>& WireRecord<Volume>::layout();
template <> const RecordSpec<BackupStatus>& WireRecord<BackupStatus>::layout();
template <> const RecordSpec<BackupAlert>& WireRecord<BackupAlert>::layout();
template <> const RecordSpec<RestoreTest>& WireRecord<RestoreTest>::layout();
template <> const RecordSpec<NewRecoveryKey>& WireRecord<NewRecoveryKey>::layout();
}  // namespace rv::app::wire
