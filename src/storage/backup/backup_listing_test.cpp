/*
 * Checks three things in turn: which file names count as backups, which of a list of times the
 * retention rule keeps, and what listing and pruning do in a real folder. The retention tests work
 * on times alone, built by at and read back through kept, and need no files. The folder tests run
 * in a temporary directory that touch fills with small files; the time is in their names and their
 * content plays no part.
 */
#include "storage/backup/backup_listing.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include <fmt/core.h>

#include "test_support/temp_dir.hpp"

namespace rv::storage {
namespace {

namespace fs = std::filesystem;

// The result of make_date is dereferenced unchecked, so pass only real calendar dates.
BackupTakenAt at(std::int32_t y, std::uint32_t m, std::uint32_t d, std::uint32_t hour = 18) {
  return {*domain::make_date(y, m, d), hour, 0, 0};
}

// The dates (as "%Y-%m-%d") that stay of backups listed newest first.
std::vector<std::string> kept(const std::vector<BackupTakenAt>& newest_first) {
  const std::vector<bool> keep = backups_to_keep(newest_first);
  std::vector<std::string> out;
  for (std::size_t i = 0; i < keep.size(); ++i) {
    if (keep[i]) out.push_back(fmt::format("{} {:02}", domain::format_date(newest_first[i].date), newest_first[i].hour));
  }
  return out;
}

// Near misses of the pattern: month 13, 30 February, hour 24, one digit too few and a dash moved
// by one place; 29 February 2024 passes as a leap day.
TEST(BackupNames, OnlyTheWritersNamesAreBackups) {
  struct Case {
    const char* name;
    bool backup;
  } cases[] = {
      {"Rivano-20250115-180000.rvbak", true},
      {"Rivano-20240229-235959.rvbak", true},
      {"Rivano-20250115-180000.tqbak.part", false},
      {"Rivano-20250115-180000 (1).rvbak", false},
      {"Rivano-20251315-180000.rvbak", false},
      {"Rivano-20250230-180000.rvbak", false},
      {"Rivano-20250115-240000.rvbak", false},
      {"Rivano-20250115-18000.rvbak", false},
      {"rivano-20250115-180000.rvbak", false},
      {"Rivano-2025011-5180000.rvbak", false},
      {".rvbak-0123456789ab.tmp", false},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_backup_file_name(c.name).has_value(), c.backup) << c.name;
  EXPECT_EQ(*parse_backup_file_name("Rivano-20250115-180502.rvbak"), (BackupTakenAt{at(2025, 1, 15).date, 18, 5, 2}));
}

// Seven days keep the 15th to the 9th. The four ISO weeks keep the 15th, the 12th, 5 January and
// 29 December, and the two months keep the 15th and 31 December. Less the overlaps, that is ten.
TEST(BackupRetention, ThirtyDaysOfDailyBackupsKeepTen) {
  std::vector<BackupTakenAt> newest_first;
  const std::int64_t last = domain::days_from_civil(*domain::make_date(2025, 1, 15));  // a Wednesday
  for (std::int64_t day = last; day > last - 30; --day) newest_first.push_back({*domain::civil_from_days(day), 18, 0, 0});
  EXPECT_EQ(kept(newest_first),
            (std::vector<std::string>{"2025-01-15 18", "2025-01-14 18", "2025-01-13 18", "2025-01-12 18",
                                      "2025-01-11 18", "2025-01-10 18", "2025-01-09 18", "2025-01-05 18",
                                      "2024-12-31 18", "2024-12-29 18"}));
}

TEST(BackupRetention, SmallCases) {
  struct Case {
    const char* name;
    std::vector<BackupTakenAt> newest_first;
    std::vector<std::string> stays;
  } cases[] = {
      {"nothing", {}, {}},
      {"one backup", {at(2025, 1, 15)}, {"2025-01-15 18"}},
      {"three of one day", {at(2025, 1, 15, 18), at(2025, 1, 15, 13), at(2025, 1, 15, 9)}, {"2025-01-15 18"}},
      // 31 December 2024 and 1 January 2025 share ISO week 1 of 2025 but not the day or month.
      {"across the new year", {at(2025, 1, 1), at(2024, 12, 31, 18), at(2024, 12, 31, 9)},
       {"2025-01-01 18", "2024-12-31 18"}},
  };
  for (const Case& c : cases) EXPECT_EQ(kept(c.newest_first), c.stays) << c.name;

  // Months fill to twelve, from the newest.
  std::vector<BackupTakenAt> monthly;
  // i = 0 is December 2025, i = 11 January 2025 and i = 12 December 2024. The day and week slots
  // fall on the newest seven, which the months keep anyway, so the total is exactly twelve.
  for (std::uint32_t i = 0; i < 15; ++i) monthly.push_back(at(2025 - static_cast<std::int32_t>(i / 12), 12 - i % 12, 1));
  const std::vector<bool> keep = backups_to_keep(monthly);
  EXPECT_EQ(std::count(keep.begin(), keep.end(), true), 12);
  EXPECT_TRUE(keep[11]);
  EXPECT_FALSE(keep[12]);
}

class BackupFolderTest : public ::testing::Test {
 protected:
  // The temporary stream closes at the end of the statement, so the size is on disk before a test
  // lists the folder.
  void touch(const std::string& name, std::size_t size = 10) {
    std::ofstream(dir_.path() / name, std::ios::binary) << std::string(size, 'x');
  }
  rv::testing::TempDir dir_;
};

TEST_F(BackupFolderTest, ListsBackupsNewestFirstAndNothingElse) {
  touch("Rivano-20250114-180000.rvbak", 5);
  touch("Rivano-20250115-090000.rvbak", 7);
  touch("Rivano-20250115-180000.tqbak.part");
  touch("Rivano-20250113-180000 (1).rvbak");
  touch("notes.txt");
  const auto files = list_backup_files(dir_.path());
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].name, "Rivano-20250115-090000.rvbak");
  EXPECT_EQ(files[0].path, (dir_.path() / "Rivano-20250115-090000.rvbak").string());
  EXPECT_EQ(files[0].size, 7u);
  EXPECT_EQ(files[1].taken_at, at(2025, 1, 14));
  EXPECT_TRUE(list_backup_files(dir_.path() / "missing").empty());
}

TEST_F(BackupFolderTest, PruningDeletesOnlyWhatTheRuleLetsGo) {
  touch("Rivano-20250115-090000.rvbak");
  touch("Rivano-20250115-130000.rvbak");
  touch("Rivano-20250115-180000.rvbak");
  touch("Rivano-20250101-180000 (1).rvbak");
  touch("Rivano-20250115-170000.tqbak.part");
  // All three backups share one day, week and month, so only the newest, 18:00, fills a slot and
  // the other two go.
  auto deleted = prune_backup_files(dir_.path());
  ASSERT_TRUE(deleted);
  EXPECT_EQ(deleted->size(), 2u);
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir_.path())) left.insert(entry.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{"Rivano-20250115-180000.rvbak", "Rivano-20250101-180000 (1).rvbak",
                                         "Rivano-20250115-170000.tqbak.part"}));
  // A missing folder lists as empty, so pruning it succeeds with nothing deleted.
  EXPECT_TRUE(prune_backup_files(dir_.path() / "missing")->empty());
}

TEST_F(BackupFolderTest, AFailedDeletionStopsThePruning) {
  touch("Rivano-20250115-180000.rvbak");
  // A folder named like a backup cannot be removed while it holds something, even by root.
  fs::create_directories(dir_.path() / "Rivano-20250115-130000.rvbak" / "inside");
  touch("Rivano-20250115-090000.rvbak");
  auto deleted = prune_backup_files(dir_.path());
  ASSERT_FALSE(deleted);
  EXPECT_EQ(deleted.error().kind, BackupErrorKind::Io);
  // Pruning goes from newest to oldest and stops at the 13:00 folder, so the 09:00 file, also due
  // to go, is not tried.
  EXPECT_TRUE(fs::exists(dir_.path() / "Rivano-20250115-090000.rvbak"));
}

}  // namespace
}  // namespace rv::storage
