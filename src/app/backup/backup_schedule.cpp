/*
 * Decides on each check whether a backup should run now, and starts at most one. The path runs
 * from run_scheduled_backup, which supplies the current time, to run_scheduled_backup_at, where
 * the daily rule is asked first and a snapshot is considered only when that rule says no. Times
 * and the audit mark come from the meta store as text through read_int_setting, so a value that
 * does not parse counts the same as a missing one.
 */
#include "app/backup/backup_schedule.hpp"

#include <charconv>
#include <ctime>
#include <limits>

#include "app/base/guards.hpp"
#include "app/base/mapped.hpp"
#include "domain/try.hpp"
#include "storage/backup/backup_marks.hpp"
#include "storage/meta.hpp"

namespace rv::app {

// The digits are read as an unsigned magnitude and the sign is applied last, because the magnitude
// of the smallest int64 is one more than the largest int64 can hold.
std::optional<std::int64_t> parse_int_setting(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // Only one sign has been removed by now, so "-" leaves nothing and "+-1" leaves "-1"; both are
  // refused here.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  std::uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  constexpr std::uint64_t kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (!negative) {
    if (magnitude > kMax) return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
  }
  // For "-9223372036854775808" the magnitude is kMax + 1. Negating it as an int64 would overflow,
  // so the minimum is returned directly.
  if (magnitude > kMax + 1) return std::nullopt;
  return magnitude == kMax + 1 ? std::numeric_limits<std::int64_t>::min()
                               : -static_cast<std::int64_t>(magnitude);
}

AppResult<std::optional<std::int64_t>> read_int_setting(AppState& app, std::string_view key) {
  RV_ASSIGN(std::optional<std::string> stored, read_meta_value(app, key));
  if (!stored) return std::optional<std::int64_t>{};
  return parse_int_setting(*stored);
}

AppResult<bool> has_changes_since_backup(AppState& app) {
  std::int64_t last = 0;
  {
    // The inner block releases the guard before read_int_setting goes to the database through app
    // by itself.
    RV_ASSIGN(DbGuard db, lock_db(app));
    RV_ASSIGN(last, read_or_map(storage::last_audit_row(*db)));
  }
  RV_ASSIGN(auto mark, read_int_setting(app, kBackupAuditMarkKey));
  // Without a readable mark the comparison is against -1, so even a last row of 0 counts as a
  // change.
  return last > mark.value_or(-1);
}

std::optional<LocalMoment> local_moment(std::int64_t utc_ms) {
  // Division truncates toward zero, so negative times need rounding down: -1 ms gives 0 with
  // remainder -1, and the correction makes it second -1.
  const std::int64_t seconds = utc_ms / 1000 - (utc_ms % 1000 < 0 ? 1 : 0);
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (::localtime_r(&t, &local) == nullptr) return std::nullopt;
  auto date = domain::make_date(local.tm_year + 1900, static_cast<std::uint32_t>(local.tm_mon + 1),
                                static_cast<std::uint32_t>(local.tm_mday));
  if (!date) return std::nullopt;
  return LocalMoment{*date, static_cast<std::uint32_t>(local.tm_hour)};
}

bool daily_backup_due(bool at_exit, std::uint32_t backup_hour, const LocalMoment& now,
                      const std::optional<domain::Date>& last_daily_day) {
  if (at_exit) return true;
  return now.hour >= backup_hour && (!last_daily_day || *last_daily_day != now.date);
}

AppResult<std::optional<BackupResult>> run_scheduled_backup(AppState& app, bool at_exit) {
  return run_scheduled_backup_at(app, at_exit, domain::now_ms());
}

AppResult<std::optional<BackupResult>> run_scheduled_backup_at(AppState& app, bool at_exit,
                                                               std::int64_t now_ms) {
  // Any failure to load the keys ends the check here with none, before the settings or the clock
  // are looked at.
  if (!load_backup_keys(app)) return std::optional<BackupResult>{};
  RV_ASSIGN(ShopSettings settings, load_settings(app));
  auto now = local_moment(now_ms);
  if (!now) return std::unexpected(AppError::internal("the clock is outside the calendar"));

  RV_ASSIGN(auto last_daily, read_int_setting(app, kLastDailyBackupAtKey));
  if (!last_daily) {
    RV_ASSIGN(last_daily, read_int_setting(app, kLastBackupAtKey));
  }
  std::optional<domain::Date> last_day;
  if (last_daily) {
    // A stored time outside the calendar leaves last_day empty, which daily_backup_due treats as
    // no daily backup so far.
    if (auto moment = local_moment(*last_daily)) last_day = moment->date;
  }
  if (daily_backup_due(at_exit, settings.backup_hour, *now, last_day)) {
    RV_ASSIGN(BackupResult made, make_backup(app, std::nullopt, std::nullopt, BackupKind::Daily));
    return std::optional<BackupResult>{std::move(made)};
  }

  RV_ASSIGN(auto last_backup, read_int_setting(app, kLastBackupAtKey));
  // The edge is inclusive: at now_ms 10,000,000 a last backup at 2,800,000 is old enough, one at
  // 2,800,001 is not. The audit log is read only once this test has passed.
  if (last_backup && *last_backup > now_ms - kSnapshotIntervalMs) return std::optional<BackupResult>{};
  RV_ASSIGN(bool changed, has_changes_since_backup(app));
  if (!changed) return std::optional<BackupResult>{};
  RV_ASSIGN(BackupResult made, make_backup(app, std::nullopt, std::nullopt, BackupKind::Snapshot));
  return std::optional<BackupResult>{std::move(made)};
}

}  // namespace rv::app
