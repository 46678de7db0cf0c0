#pragma once
// Which files of a folder are backups, newest first, and which of them a folder keeps: the
// newest backup of each of the 7 latest days, 4 latest ISO weeks and 12 latest months that
// have backups. Backups are known by their names alone ("Rivano-%Y%m%d-%H%M%S.rvbak"), so a
// part file, a renamed copy or any other file is never listed and never deleted.
#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/dates.hpp"
#include "storage/backup/backup_error.hpp"

namespace rv::storage {

// The local date and time of writing, read from the name; no time zone.
struct BackupTakenAt {
  domain::Date date;
  std::uint32_t hour = 0;
  std::uint32_t minute = 0;
  std::uint32_t second = 0;
  auto operator<=>(const BackupTakenAt&) const = default;
};

struct BackupFile {
  std::string path;  // the folder joined with the name; bad UTF-8 bytes shown as U+FFFD
  std::string name;
  BackupTakenAt taken_at;
  std::uint64_t size = 0;  // of the entry itself (a link is not followed); 0 when unreadable
};

// The time in a backup's name; none for any other name or an impossible date or time.
std::optional<BackupTakenAt> parse_backup_file_name(std::string_view name);

// Newest first; equal times keep the directory's order. An unreadable or missing folder is
// empty. Never fails.
std::vector<BackupFile> list_backup_files(const std::filesystem::path& folder);

// For backups listed newest first: whether each stays under the retention rule.
std::vector<bool> backups_to_keep(const std::vector<BackupTakenAt>& newest_first);

// Deletes the backups the rule does not keep, in list order; the deleted paths, or Io of the
// first deletion that failed (those before it are gone, those after it are not tried).
BackupOr<std::vector<std::string>> prune_backup_files(const std::filesystem::path& folder);

}  // namespace rv::storage
