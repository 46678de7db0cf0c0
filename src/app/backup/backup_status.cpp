/*
 * Turns stored backup times, failure records, key state and disk facts into either one status
 * record or an ordered list of alerts. The two builders without a time argument pass the current
 * clock to their _at versions, so all age checks in one call share the same now. Both resolve the
 * backup folder through the app and ask app.drives about volumes and free space. The alert builder
 * stops at once when the keys do not load; otherwise it goes through failures, ages and space in
 * turn, and the order of the pushes is the order of the result.
 */
#include "app/backup/backup_status.hpp"

#include <algorithm>
#include <limits>

#include <fmt/core.h>

#include "app/backup/backup_schedule.hpp"
#include "app/base/guards.hpp"
#include "app/base/mapped.hpp"
#include "domain/dates.hpp"
#include "domain/money.hpp"
#include "domain/try.hpp"
#include "domain/unicode.hpp"
#include "storage/backup/backup_marks.hpp"

namespace rv::app {
namespace {

namespace fs = std::filesystem;

// Lower bounds for the space alerts, which also compare against a multiple of the estimated backup
// size. They decide while backups are small: ten times 10 MiB is only 100 MiB, so the 500 MiB
// floor applies.
constexpr std::uint64_t kComputerFloorBytes = 500 * kMiB;
constexpr std::uint64_t kPendriveFloorBytes = 200 * kMiB;

// now - then > limit, without overflowing on stored values far in the past or future.
bool older_than(std::int64_t now, std::int64_t then, std::int64_t limit) {
  // The comparison is strict, so an age of exactly the limit is not older. A time in the future
  // gives a negative difference and does not count as old for the positive limits used here.
  return static_cast<domain::Int128>(now) - then > limit;
}

}  // namespace

BackupAlert make_backup_alert(std::string_view level, std::string_view kind, std::string message,
                              std::optional<std::int64_t> at) {
  return BackupAlert{std::string(level), std::string(kind), std::move(message), at};
}

AppResult<std::optional<Failure>> load_backup_failure(AppState& app, std::string_view key) {
  RV_ASSIGN(std::optional<std::string> stored, read_meta_value(app, key));
  // A missing value means no failure is recorded; only a value that exists but cannot be read
  // becomes an error.
  if (!stored) return std::optional<Failure>{};
  RV_ASSIGN(Failure failure, read_or_map(read_failure_json(*stored)));
  return std::optional<Failure>{std::move(failure)};
}

AppResult<BackupStatus> build_backup_status(AppState& app) {
  return build_backup_status_at(app, domain::now_ms());
}

AppResult<BackupStatus> build_backup_status_at(AppState& app, std::int64_t now_ms) {
  BackupStatus status;
  RV_ASSIGN(const fs::path folder, resolve_backup_folder(app));
  RV_ASSIGN(status.last_pendrive_at, read_int_setting(app, kLastPendriveBackupAtKey));
  RV_ASSIGN(std::optional<std::string> keys, read_meta_value(app, kBackupKeysKey));
  status.configured = keys.has_value();
  // Only the presence of the record matters here, so its text is wiped right after the check.
  if (keys) storage::wipe(*keys);
  status.files = storage::list_backup_files(folder);
  status.free_bytes = app.drives->free_space(folder);
  RV_ASSIGN(status.last_restore_test_at, read_int_setting(app, kLastRestoreTestAtKey));
  status.dir = domain::utf8_lossy(folder.native());
  RV_ASSIGN(status.last_backup_at, read_int_setting(app, kLastBackupAtKey));
  // No recorded copy counts as overdue, and the test for it must come first because the time is
  // dereferenced after it. Unlike the pendrive_overdue alert, this flag does not ask whether a
  // backup exists.
  status.pendrive_overdue =
      !status.last_pendrive_at || older_than(now_ms, *status.last_pendrive_at, kPendriveOverdueMs);
  status.volumes = app.drives->mounted_volumes();
  return status;
}

AppResult<std::vector<BackupAlert>> build_backup_alerts(AppState& app) {
  return build_backup_alerts_at(app, domain::now_ms());
}

AppResult<std::vector<BackupAlert>> build_backup_alerts_at(AppState& app, std::int64_t now_ms) {
  std::vector<BackupAlert> alerts;
  // A missing key record and a damaged one both end here, before the other settings or the disks
  // are looked at.
  if (!load_backup_keys(app)) {
    alerts.push_back(make_backup_alert(
        "danger", "not_set_up", "Backups are not set up. Set the backup password in Settings \u2192 Backup.",
        std::nullopt));
    return alerts;
  }

  RV_ASSIGN(auto failed, load_backup_failure(app, kBackupErrorKey));
  if (failed) {
    alerts.push_back(make_backup_alert("danger", "failed",
                                       fmt::format("The last backup failed: {}", failed->message), failed->at));
  }

  RV_ASSIGN(auto last_backup, read_int_setting(app, kLastBackupAtKey));
  // Changes are looked up only once the age test has passed. A backup exactly 259,200,000 ms old
  // is not stale; one millisecond more makes it stale if data has changed.
  if (!last_backup || older_than(now_ms, *last_backup, kStaleBackupMs)) {
    RV_ASSIGN(bool changed, has_changes_since_backup(app));
    if (changed) {
      alerts.push_back(make_backup_alert(
          "danger", "stale",
          last_backup ? "No backup for more than 3 days, but data has changed. Back up now in Settings \u2192 Backup."
                      : "No backup has been made yet. Back up now in Settings \u2192 Backup.",
          last_backup));
    }
  }

  RV_ASSIGN(auto pendrive_failed, load_backup_failure(app, kPendriveErrorKey));
  if (pendrive_failed) {
    alerts.push_back(make_backup_alert("warn", "pendrive_failed",
                                       fmt::format("Copy to the pendrive failed: {}", pendrive_failed->message),
                                       pendrive_failed->at));
  }

  RV_ASSIGN(auto last_pendrive, read_int_setting(app, kLastPendriveBackupAtKey));
  // Without any backup there is nothing to copy, so this reminder waits for the first one.
  if (last_backup && (!last_pendrive || older_than(now_ms, *last_pendrive, kPendriveOverdueMs))) {
    alerts.push_back(make_backup_alert(
        "warn", "pendrive_overdue",
        "No pendrive copy in the last 7 days. Plug in the shop's backup pendrive and back up.", last_pendrive));
  }

  // Declared outside the block so that the value outlives the guard; the block releases the
  // database lock before the settings reads and disk queries below.
  std::optional<std::int64_t> first_backup;
  {
    RV_ASSIGN(DbGuard db, lock_db(app));
    RV_ASSIGN(first_backup, read_or_map(storage::find_first_backup_time(*db)));
  }
  RV_ASSIGN(auto last_test, read_int_setting(app, kLastRestoreTestAtKey));
  // One recorded test switches to the 90-day rule for good. Until then the seven days run from the
  // first backup, not from the latest, so regular backups do not push the reminder back.
  if (last_test) {
    if (older_than(now_ms, *last_test, kRestoreTestDueMs)) {
      alerts.push_back(make_backup_alert(
          "warn", "restore_test_due",
          "It's been 3 months since anyone checked that a backup opens. Test one now \u2014 it takes a "
          "minute and changes nothing.",
          last_test));
    }
  } else if (first_backup && older_than(now_ms, *first_backup, kFirstRestoreTestDueMs)) {
    alerts.push_back(make_backup_alert(
        "warn", "restore_test_due",
        "Check that your backups really open: test one with the backup password. It takes a minute "
        "and changes nothing.",
        std::nullopt));
  }

  RV_ASSIGN(const fs::path folder, resolve_backup_folder(app));
  RV_ASSIGN(const std::uint64_t estimate, estimate_backup_size(app, folder));
  // Unknown free space raises no alert. With an estimate of 100 MiB the threshold is 1000 MiB,
  // above the floor. A product that wrapped round would come out small and could hide the alert,
  // hence saturating_times.
  if (auto free = app.drives->free_space(folder);
      free && *free < std::max(saturating_times(estimate, 10), kComputerFloorBytes)) {
    alerts.push_back(make_backup_alert(
        "warn", "low_space",
        fmt::format("Only {} free on this computer \u2014 backups will stop when it's full. Free up space "
                    "or choose another backup folder.",
                    format_backup_size(*free)),
        std::nullopt));
  }

  for (const Volume& volume : app.drives->mounted_volumes()) {
    const fs::path marker = fs::path(volume.path) / kPendriveFolderName;
    std::error_code ec;
    // Volumes without the pendrive folder are not backup drives and are skipped however full they
    // are. The error_code overload keeps a drive pulled out meanwhile from throwing.
    if (!fs::exists(fs::status(marker, ec))) continue;
    auto free = app.drives->free_space(marker);
    if (free && *free < std::max(saturating_times(estimate, 5), kPendriveFloorBytes)) {
      alerts.push_back(make_backup_alert(
          "warn", "pendrive_low_space",
          fmt::format("The pendrive {} has only {} free. Use a bigger pendrive soon.", volume.name,
                      format_backup_size(*free)),
          std::nullopt));
    }
  }
  return alerts;
}

}  // namespace rv::app
