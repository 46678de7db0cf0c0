#pragma once
// The shop's backup health for the backup screen: the status record and the ordered alerts.
// Both only read (meta store, audit log, file system) and take the database lock only for
// short single reads, so their values come from several holds, not one snapshot.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/backup/backup_run.hpp"
#include "app/backup/drives.hpp"
#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "storage/backup/backup_listing.hpp"

namespace rv::app {

inline constexpr std::int64_t kStaleBackupMs = 259'200'000;         // 3 days
inline constexpr std::int64_t kPendriveOverdueMs = 604'800'000;     // 7 days
inline constexpr std::int64_t kRestoreTestDueMs = 7'776'000'000;    // 90 days
inline constexpr std::int64_t kFirstRestoreTestDueMs = 604'800'000;  // 7 days after the first backup

struct BackupStatus {
  bool configured = false;  // a backup_keys value exists (not parsed)
  std::string dir;
  std::optional<std::int64_t> last_backup_at;
  std::optional<std::int64_t> last_pendrive_at;
  bool pendrive_overdue = true;
  std::vector<storage::BackupFile> files;
  std::vector<Volume> volumes;
  std::optional<std::uint64_t> free_bytes;
  std::optional<std::int64_t> last_restore_test_at;
};

struct BackupAlert {
  std::string level;  // "danger" or "warn"
  std::string kind;
  std::string message;
  std::optional<std::int64_t> at;
  bool operator==(const BackupAlert&) const = default;
};

BackupAlert make_backup_alert(std::string_view level, std::string_view kind, std::string message,
                              std::optional<std::int64_t> at);

AppResult<BackupStatus> build_backup_status(AppState& app);
AppResult<BackupStatus> build_backup_status_at(AppState& app, std::int64_t now_ms);

// In this order, each at most once (pendrive_low_space once per volume): not_set_up (alone,
// when the keys do not load), failed, stale, pendrive_failed, pendrive_overdue,
// restore_test_due, low_space, pendrive_low_space. A failing read fails the whole list.
AppResult<std::vector<BackupAlert>> build_backup_alerts(AppState& app);
AppResult<std::vector<BackupAlert>> build_backup_alerts_at(AppState& app, std::int64_t now_ms);

// The Failure stored under the key, or none; one that does not read is Internal "json: {}".
AppResult<std::optional<Failure>> load_backup_failure(AppState& app, std::string_view key);

}  // namespace rv::app
