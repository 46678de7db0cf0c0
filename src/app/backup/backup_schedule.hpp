#pragma once
// The backups nobody asks for: the day's backup from the shop's backup hour on (and whenever
// the program closes), and a snapshot after changes at most every two hours while the day's
// backup is not due. The schedule keeps no state: each check reads the settings and the meta
// store again. Local time here is the computer's own clock, not the shop's business time.
#include <cstdint>
#include <optional>
#include <string_view>

#include "app/backup/backup_run.hpp"
#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "domain/dates.hpp"

namespace rv::app {

inline constexpr std::int64_t kSnapshotIntervalMs = 7'200'000;

// An optional "+" or "-" and decimal digits within the signed 64-bit range; else none.
std::optional<std::int64_t> parse_int_setting(std::string_view text);
// The number under a meta key (parse_int_setting); no key is none. Errors only when the
// database cannot be read (short hold).
AppResult<std::optional<std::int64_t>> read_int_setting(AppState& app, std::string_view key);

// Whether the audit log grew past backup_audit_mark (always, when there is no mark).
AppResult<bool> has_changes_since_backup(AppState& app);

// A moment on the computer's clock.
struct LocalMoment {
  domain::Date date;
  std::uint32_t hour = 0;
};
// None outside the calendar.
std::optional<LocalMoment> local_moment(std::int64_t utc_ms);

// The day's backup is due at exit, or from backup_hour on when the last one (if any) was
// taken on another local day.
bool daily_backup_due(bool at_exit, std::uint32_t backup_hour, const LocalMoment& now,
                      const std::optional<domain::Date>& last_daily_day);

// Silent (none) without backup keys. A due daily backup runs as kind daily; otherwise a
// snapshot when last_backup_at is at least two hours old (or absent) and the log grew. Both
// without a target and without a user. None when nothing was due.
AppResult<std::optional<BackupResult>> run_scheduled_backup(AppState& app, bool at_exit);
// The same at a given UTC time, for tests of the boundaries.
AppResult<std::optional<BackupResult>> run_scheduled_backup_at(AppState& app, bool at_exit,
                                                               std::int64_t now_ms);

}  // namespace rv::app
