#pragma once
// One backup run: a new verified file of the whole database in the backup folder, the run's
// times recorded, the folder pruned, the file copied to the backup pendrives (or to one
// chosen folder) and verified there, and one audit entry. A failure is kept in the meta
// store ("backup_error" for the run, "pendrive_error" for its copies) for the alerts.
//
// Locks: the database lock is taken only in short holds (keys, settings, estimate, failure
// records, the times, the final entry) and for the start of the image: the schema version, the
// audit mark and the start of a read transaction on a second connection (without the key at
// hand, the whole image on the shared connection). No hold waits for a reader. Exporting,
// compressing and sealing that image, writing and verifying the file, pruning, free space and
// every copy run without it.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "storage/backup/backup_keys.hpp"
#include "storage/backup/backup_writer.hpp"
#include "storage/identity.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

using storage::BackupResult;

enum class BackupKind : std::uint8_t {
  Manual,    // a command; copies to pendrives, counts as the day's backup
  Daily,     // the schedule, also at exit; copies to pendrives
  Snapshot,  // the schedule after changes; never copies, not the day's backup
};
std::string_view backup_kind_text(BackupKind kind);  // "manual", "daily", "snapshot"

// The meta keys of backup bookkeeping. Times are decimal UTC milliseconds.
inline constexpr std::string_view kBackupKeysKey = "backup_keys";
inline constexpr std::string_view kLastBackupAtKey = "last_backup_at";
inline constexpr std::string_view kLastDailyBackupAtKey = "last_daily_backup_at";
inline constexpr std::string_view kLastPendriveBackupAtKey = "last_pendrive_backup_at";
inline constexpr std::string_view kBackupErrorKey = "backup_error";
inline constexpr std::string_view kPendriveErrorKey = "pendrive_error";
inline constexpr std::string_view kBackupAuditMarkKey = "backup_audit_mark";
inline constexpr std::string_view kLastRestoreTestAtKey = "last_restore_test_at";

// The value under a meta key (none when absent), read under a short hold.
AppResult<std::optional<std::string>> read_meta_value(AppState& app, std::string_view key);

// The last failure of a run or of its copies: compact {"at","message"}.
struct Failure {
  std::int64_t at = 0;
  std::string message;
  bool operator==(const Failure&) const = default;
};
std::string write_failure_json(const Failure& failure);
// An object with "at" and "message" (other keys ignored) or the array [at, message].
storage::StorageResult<Failure> read_failure_json(std::string_view text);

// The stored key record, under a short hold. No record: Validation "Backup is not set up";
// one that does not read: Internal "json: {}".
AppResult<storage::BackupKeys> load_backup_keys(AppState& app);

// The shop's backup_dir without white space at either end, or the data folder's "backups".
AppResult<std::filesystem::path> resolve_backup_folder(AppState& app);

// The newest backup file's size in the folder, or (none there) the database's page count times
// its page size, read under a short hold.
AppResult<std::uint64_t> estimate_backup_size(AppState& app, const std::filesystem::path& folder);

inline constexpr std::uint64_t kMiB = 1024 * 1024;

// Space arithmetic that stops at the largest value instead of wrapping.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b);
std::uint64_t saturating_times(std::uint64_t value, std::uint64_t factor);

// "{} MB" (whole MiB, at least 1) below 1 GiB, "{:.1} GB" from there on.
std::string format_backup_size(std::uint64_t bytes);

// One transaction on the locked connection: last_backup_at, last_daily_backup_at (not for a
// snapshot), backup_error deleted.
storage::StorageResult<void> record_backup_times(storage::Db& db, std::int64_t created_at,
                                                 BackupKind kind);

// Stores the Failure (now, message) under the key and appends "backup.failed" in one
// transaction under its own hold. Never fails to the caller: a record that cannot be
// written is dropped.
void record_backup_failure(AppState& app, std::string_view key, std::string_view message);

// The run. `target`: the one folder to copy to, replacing the pendrive search (none when it is
// the backup folder itself). `user`: goes into "backup.create" only. Answers the first
// successful copy, else the local file; with a target whose copy failed, Validation "Saved on
// this computer, but the copy to the pendrive/folder failed: {}". A file that is written and
// verified is recorded whatever follows: a folder that cannot be pruned is stored as the
// run's failure but does not fail the run. Runs are one at a time: a second caller (the
// schedule beside a manual run, the exit backup) waits for the first and then makes its own
// file. The backup folder is locked against other processes from before the image until the
// run ends, and each copy's folder while it is copied and pruned; what a killed run, copy or
// staged restore left in a folder is removed when its lock is taken.
AppResult<BackupResult> make_backup(AppState& app, const std::optional<std::filesystem::path>& target,
                                    const std::optional<storage::RowId>& user, BackupKind kind);

}  // namespace rv::app
