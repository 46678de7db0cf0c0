/*
 * Finds backups in a folder by name and thins out old ones. The time comes from the file name
 * alone, not from file metadata, so a renamed file changes its place or drops out.
 * list_backup_files sorts newest first, backups_to_keep relies on that order to mark survivors,
 * and prune_backup_files deletes the rest by matching index.
 */
#include "storage/backup/backup_listing.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <system_error>
#include <tuple>

#include "domain/unicode.hpp"

namespace rv::storage {
namespace {

namespace fs = std::filesystem;

// These must match the names that make_backup_file_name writes, or backups vanish from the list
// and are not pruned.
constexpr std::string_view kPrefix = "Rivano-";
constexpr std::string_view kSuffix = ".rvbak";
constexpr std::size_t kMaxDays = 7;
constexpr std::size_t kMaxWeeks = 4;
constexpr std::size_t kMaxMonths = 12;

// Does not check for overflow; the callers pass at most four characters. Signs and spaces are
// refused.
std::optional<std::uint32_t> digits(std::string_view text) {
  std::uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return value;
}

// ISO 8601 week-numbering year and week of a date.
std::pair<std::int32_t, std::int64_t> iso_week(const domain::Date& date) {
  // A week belongs to the year that holds its Thursday. Monday 2024-12-30 has its Thursday on
  // 2025-01-02, one day after the year's start, so the result is 2025, week 1 / 7 + 1 = 1.
  const std::int64_t days = domain::days_from_civil(date);
  // 1970-01-01 was a Thursday; Monday is 0.
  const std::int64_t weekday = ((days + 3) % 7 + 7) % 7;
  const std::int64_t thursday = days - weekday + 3;
  const domain::Date thursday_date = *domain::civil_from_days(thursday);
  const std::int64_t year_start = domain::days_from_civil({thursday_date.year, 1, 1});
  return {thursday_date.year, (thursday - year_start) / 7 + 1};
}

}  // namespace

std::optional<BackupTakenAt> parse_backup_file_name(std::string_view name) {
  if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return std::nullopt;
  // The subtraction cannot wrap: the prefix ends in '-', which the suffix lacks, so the two cannot
  // overlap in a short name.
  std::string_view stamp = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  if (stamp.size() != 15 || stamp[8] != '-') return std::nullopt;
  auto year = digits(stamp.substr(0, 4));
  auto month = digits(stamp.substr(4, 2));
  auto day = digits(stamp.substr(6, 2));
  auto hour = digits(stamp.substr(9, 2));
  auto minute = digits(stamp.substr(11, 2));
  auto second = digits(stamp.substr(13, 2));
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  auto date = domain::make_date(static_cast<std::int32_t>(*year), *month, *day);
  if (!date || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
  return BackupTakenAt{*date, *hour, *minute, *second};
}

std::vector<BackupFile> list_backup_files(const fs::path& folder) {
  std::vector<BackupFile> files;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return files;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::path& entry = it->path();
    const std::string name = entry.filename().native();
    auto taken_at = parse_backup_file_name(name);
    if (!taken_at) continue;
    struct stat info {};
    // lstat measures a symbolic link itself, not its target. A file that cannot be examined is
    // still listed, with size 0.
    const std::uint64_t size =
        ::lstat(entry.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    files.push_back(BackupFile{domain::utf8_lossy((folder / name).native()), name, *taken_at, size});
  }
  std::stable_sort(files.begin(), files.end(),
                   [](const BackupFile& a, const BackupFile& b) { return a.taken_at > b.taken_at; });
  return files;
}

// The limits count days, weeks and months that have backups, so gaps in time use up nothing. With
// files at 18:00 and 09:00 on the 15th and one on the 14th, the 09:00 file adds no new bucket and
// goes, while the other two stay. The newest file opens a bucket of each kind, so at most 1 + 6 +
// 3 + 11 = 21 files survive.
std::vector<bool> backups_to_keep(const std::vector<BackupTakenAt>& newest_first) {
  std::set<domain::Date> days;
  std::set<std::pair<std::int32_t, std::int64_t>> weeks;
  std::set<std::pair<std::int32_t, std::uint32_t>> months;
  std::vector<bool> keep(newest_first.size(), false);
  // Every bucket fills from the newest files, whatever the other buckets decided.
  for (std::size_t i = 0; i < newest_first.size(); ++i) {
    const domain::Date& date = newest_first[i].date;
    bool stays = i == 0;
    if (!days.contains(date) && days.size() < kMaxDays) {
      days.insert(date);
      stays = true;
    }
    if (auto week = iso_week(date); !weeks.contains(week) && weeks.size() < kMaxWeeks) {
      weeks.insert(week);
      stays = true;
    }
    if (std::pair month{date.year, date.month}; !months.contains(month) && months.size() < kMaxMonths) {
      months.insert(month);
      stays = true;
    }
    keep[i] = stays;
  }
  return keep;
}

BackupOr<std::vector<std::string>> prune_backup_files(const fs::path& folder) {
  const std::vector<BackupFile> files = list_backup_files(folder);
  std::vector<BackupTakenAt> times;
  times.reserve(files.size());
  for (const BackupFile& file : files) times.push_back(file.taken_at);
  const std::vector<bool> keep = backups_to_keep(times);
  std::vector<std::string> deleted;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (keep[i]) continue;
    std::error_code ec;
    // Built from the raw name, because the path field went through utf8_lossy and may no longer
    // name the real file.
    const fs::path path = folder / files[i].name;
    // A file that is already gone is no error and is reported as deleted. A real failure stops the
    // pruning, and files removed before it stay removed.
    if (!fs::remove(path, ec) && ec) return std::unexpected(BackupError::io(ec.message()));
    deleted.push_back(files[i].path);
  }
  return deleted;
}

}  // namespace rv::storage
