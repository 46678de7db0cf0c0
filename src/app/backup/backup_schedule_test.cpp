/*
 * Checks the schedule at two levels: daily_backup_due and parse_int_setting through tables of
 * plain values, and the whole check through run_scheduled_backup_at on the fixture's app. No test
 * waits for time to pass: morning() picks a start, set_meta places the stored times around it, and
 * each check is given its own time. What ran is read back from the audit log.
 */
#include "app/backup/backup_schedule.hpp"

#include <gtest/gtest.h>

#include "app/backup/backup_test_fixture.hpp"
#include "storage/backup/backup_listing.hpp"

namespace rv::app::testing {
namespace {

// Dereferences the result unchecked, so pass only real calendar dates.
domain::Date day(std::int32_t y, std::uint32_t m, std::uint32_t d) { return *domain::make_date(y, m, d); }

// The 19 and 20 o'clock rows differ only in the hour and show that the backup hour itself counts.
// The exit row is due although 9 is before 20 and that day already has its backup.
TEST(DailyBackup, IsDueFromTheHourOnceADay) {
  struct Case {
    const char* name;
    bool at_exit;
    std::uint32_t backup_hour;
    LocalMoment now;
    std::optional<domain::Date> last_day;
    bool due;
  } cases[] = {
      {"yesterday's, before the hour", false, 20, {day(2025, 1, 15), 19}, day(2025, 1, 14), false},
      {"yesterday's, at the hour", false, 20, {day(2025, 1, 15), 20}, day(2025, 1, 14), true},
      {"today's, late in the evening", false, 20, {day(2025, 1, 15), 23}, day(2025, 1, 15), false},
      {"never, after the hour", false, 20, {day(2025, 1, 15), 21}, std::nullopt, true},
      {"never, before the hour", false, 20, {day(2025, 1, 15), 8}, std::nullopt, false},
      {"hour 0 on a new day", false, 0, {day(2025, 1, 16), 0}, day(2025, 1, 15), true},
      {"at exit, just after one", true, 20, {day(2025, 1, 15), 9}, day(2025, 1, 15), true},
  };
  for (const Case& c : cases) EXPECT_EQ(daily_backup_due(c.at_exit, c.backup_hour, c.now, c.last_day), c.due) << c.name;
}

// "9223372036854775808" still fits the unsigned parse, so that row exercises the signed range
// check and not a parse failure.
TEST(IntSetting, TakesOnlyWholeSignedNumbers) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> value;
  } cases[] = {{"42", 42}, {"+42", 42}, {"-42", -42}, {"9223372036854775807", INT64_MAX},
               {"-9223372036854775808", INT64_MIN}, {"9223372036854775808", std::nullopt},
               {"", std::nullopt}, {"-", std::nullopt}, {"+-1", std::nullopt}, {" 1", std::nullopt},
               {"1.0", std::nullopt}, {"abc", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(parse_int_setting(c.text), c.value) << c.text;
}

class ScheduleTest : public BackupTest {
 protected:
  // An error is returned as none but has already failed the test, so EXPECT_FALSE(check(...))
  // cannot pass over it.
  std::optional<BackupResult> check(bool at_exit, std::int64_t now) {
    auto ran = run_scheduled_backup_at(app(), at_exit, now);
    EXPECT_TRUE(ran) << (ran ? "" : ran.error().message);
    return ran ? *ran : std::nullopt;
  }
  // A time whose local hour is before any backup hour but midnight's.
  std::int64_t morning() {
    // Going back in whole hours keeps the minutes, so 14:25 normally ends at 01:25. That is due
    // for a backup hour of 1 and too early for 23.
    std::int64_t now = domain::now_ms();
    while (local_moment(now)->hour != 1) now -= 3'600'000;
    return now;
  }
  void set_hour(std::uint32_t hour) {
    ShopSettings settings = *load_settings(app());
    settings.backup_hour = hour;
    auto db = lock_db(app());
    ASSERT_TRUE(storage::meta_set(**db, "settings", shop_settings_json(settings)));
  }
};

// Checking at exit is the strictest case: the daily rule would say yes, so only the missing keys
// can stop the run.
TEST_F(ScheduleTest, WithoutKeysNothingRuns) {
  EXPECT_FALSE(check(true, domain::now_ms()));
  EXPECT_FALSE(meta(kBackupErrorKey));
  EXPECT_EQ(audit_count("backup.failed"), 0);
}

TEST_F(ScheduleTest, ASnapshotFollowsChangesEveryTwoHours) {
  set_up_keys();
  // With hour 23 the checks below, at about 1, 3 and 11 o'clock, stay clear of the daily backup
  // and reach the snapshot rule.
  set_hour(23);
  const std::int64_t now = morning();
  // A fresh shop before the hour: the first check makes a snapshot (there is no mark yet).
  ASSERT_TRUE(check(false, now));
  EXPECT_EQ(last_detail("backup.create")["kind"], "snapshot");

  sign_in("owner");  // the log grows
  // Measures the interval from the simulated time; one millisecond short of it gives none, the
  // exact interval runs.
  set_meta(kLastBackupAtKey, std::to_string(now));
  EXPECT_FALSE(check(false, now + kSnapshotIntervalMs - 1));
  ASSERT_TRUE(check(false, now + kSnapshotIntervalMs));
  EXPECT_EQ(audit_count("backup.create"), 2);
  // Nothing changed since: no snapshot, however long.
  set_meta(kLastBackupAtKey, std::to_string(now));
  // Ten hours on, the interval no longer holds the snapshot back, so none can only come from an
  // unchanged audit log.
  EXPECT_FALSE(check(false, now + 5 * kSnapshotIntervalMs));
}

TEST_F(ScheduleTest, TheDaysBackupComesAtTheHourAndAtExit) {
  set_up_keys();
  set_hour(1);
  // Text that does not parse counts as no daily time, so the last backup, 24 hours earlier and
  // thus on another day, decides.
  set_meta(kLastDailyBackupAtKey, "not a number");
  set_meta(kLastBackupAtKey, std::to_string(morning() - 86'400'000));  // read in its place
  const std::int64_t now = morning();
  ASSERT_TRUE(check(false, now));
  EXPECT_EQ(last_detail("backup.create")["kind"], "daily");
  set_meta(kLastDailyBackupAtKey, std::to_string(now));
  // The same minute gives two answers: the plain check finds today's backup recorded, while
  // closing the program passes over both hour and day.
  EXPECT_FALSE(check(false, now + 60'000));
  ASSERT_TRUE(check(true, now + 60'000));
  EXPECT_EQ(audit_count("backup.create"), 2);
}

}  // namespace
}  // namespace rv::app::testing
