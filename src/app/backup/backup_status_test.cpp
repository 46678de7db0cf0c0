/*
 * Checks the status and alert builders at chosen times against settings, files and free space that
 * the tests write themselves. The helpers build the alert list afresh on every question, so a
 * check sees whatever was stored just before it. Several tests start from healthy(), which yields
 * no alerts, and then shift one value at a time to see which kinds appear. Stored times are set
 * relative to a fixed now, which lets a limit be hit to the millisecond.
 */
#include "app/backup/backup_status.hpp"

#include <gtest/gtest.h>

#include "app/backup/backup_test_fixture.hpp"

namespace rv::app::testing {
namespace {

namespace fs = std::filesystem;

class BackupStatusTest : public BackupTest {
 protected:
  // Keeps the order of the list, so comparing the result checks both which alerts there are and
  // their sequence. A failed build is recorded as a test failure and then gives an empty list.
  std::vector<std::string> kinds(std::int64_t now) {
    auto alerts = build_backup_alerts_at(app(), now);
    EXPECT_TRUE(alerts) << (alerts ? "" : alerts.error().message);
    std::vector<std::string> out;
    if (alerts) {
      for (const BackupAlert& alert : *alerts) out.push_back(alert.kind);
    }
    return out;
  }
  // Returns a copy, since the list it searches is local. When a kind occurs more than once, as
  // pendrive_low_space can, the first one is returned. A list that could not be built also gives
  // none.
  std::optional<BackupAlert> alert(std::string_view kind, std::int64_t now) {
    auto alerts = build_backup_alerts_at(app(), now);
    if (!alerts) return std::nullopt;
    for (const BackupAlert& a : *alerts) {
      if (a.kind == kind) return a;
    }
    return std::nullopt;
  }
  bool has(std::string_view kind, std::int64_t now) { return alert(kind, now).has_value(); }

  // A shop whose last backup, pendrive copy and restore test are all recent, with no change
  // since the backup: no alert at all.
  void healthy(std::int64_t now) {
    // The keys come first: without them the only alert would be not_set_up, whatever the other
    // values are.
    set_up_keys();
    // 2^40 bytes is far above the 500 MiB floor, so low_space stays away until a test lowers it.
    drives_->free[backups()] = std::uint64_t{1} << 40;
    set_meta(kLastBackupAtKey, std::to_string(now));
    set_meta(kLastPendriveBackupAtKey, std::to_string(now));
    set_meta(kLastRestoreTestAtKey, std::to_string(now));
    // The mark is set to the newest audit entry, so nothing counts as changed since the backup. A
    // later audited action such as sign_in moves the log past it.
    set_meta(kBackupAuditMarkKey, std::to_string(count("SELECT max(seq) FROM audit_log")));
  }
};

TEST_F(BackupStatusTest, AFreshInstallationIsNotSetUp) {
  const std::int64_t now = domain::now_ms();
  auto alerts = build_backup_alerts_at(app(), now);
  ASSERT_TRUE(alerts);
  EXPECT_EQ(*alerts, (std::vector<BackupAlert>{make_backup_alert(
                         "danger", "not_set_up",
                         "Backups are not set up. Set the backup password in Settings \u2192 Backup.", std::nullopt)}));
  // The status still lists volumes when no keys are set up, although the alert list stops before
  // it reaches them.
  add_volume("STICK");
  auto status = build_backup_status_at(app(), now);
  ASSERT_TRUE(status);
  EXPECT_FALSE(status->configured);
  EXPECT_EQ(status->dir, backups().string());
  EXPECT_TRUE(status->files.empty());
  EXPECT_EQ(status->volumes.size(), 1u);
  EXPECT_TRUE(status->pendrive_overdue);

  // A damaged key record: configured, and still only the one alert.
  set_meta(kBackupKeysKey, "{");
  EXPECT_TRUE(build_backup_status_at(app(), now)->configured);
  EXPECT_EQ(kinds(now), std::vector<std::string>{"not_set_up"});
}

TEST_F(BackupStatusTest, NoBackupYet) {
  set_up_keys();
  drives_->free[backups()] = std::uint64_t{1} << 40;
  const std::int64_t now = domain::now_ms();
  auto stale = alert("stale", now);
  ASSERT_TRUE(stale);
  EXPECT_EQ(stale->message, "No backup has been made yet. Back up now in Settings \u2192 Backup.");
  EXPECT_EQ(stale->at, std::nullopt);
  // The exact list also shows what must stay absent: pendrive_overdue needs a backup to copy, and
  // restore_test_due needs a first backup or an earlier test.
  EXPECT_EQ(kinds(now), std::vector<std::string>{"stale"});
  // The status flag has no such condition and is already true.
  EXPECT_TRUE(build_backup_status_at(app(), now)->pendrive_overdue);
}

TEST_F(BackupStatusTest, EachAgeAlertStartsJustPastItsLimit) {
  const std::int64_t now = domain::now_ms();
  healthy(now);
  EXPECT_TRUE(kinds(now).empty());

  // Stale: only with changes since the backup.
  set_meta(kLastBackupAtKey, std::to_string(now - kStaleBackupMs - 1));
  set_meta(kLastPendriveBackupAtKey, std::to_string(now));
  EXPECT_FALSE(has("stale", now));
  // Signing in adds an audit entry past the mark, which turns the merely old backup into a stale
  // one.
  sign_in("owner");
  EXPECT_TRUE(has("stale", now));
  // The changes are still there, so this shows that the age alone holds the alert back at exactly
  // the limit.
  set_meta(kLastBackupAtKey, std::to_string(now - kStaleBackupMs));
  EXPECT_FALSE(has("stale", now));

  set_meta(kLastPendriveBackupAtKey, std::to_string(now - kPendriveOverdueMs));
  EXPECT_FALSE(has("pendrive_overdue", now));
  EXPECT_FALSE(build_backup_status_at(app(), now)->pendrive_overdue);
  set_meta(kLastPendriveBackupAtKey, std::to_string(now - kPendriveOverdueMs - 1));
  EXPECT_TRUE(has("pendrive_overdue", now));
  EXPECT_TRUE(build_backup_status_at(app(), now)->pendrive_overdue);

  set_meta(kLastRestoreTestAtKey, std::to_string(now - kRestoreTestDueMs));
  EXPECT_FALSE(has("restore_test_due", now));
  set_meta(kLastRestoreTestAtKey, std::to_string(now - kRestoreTestDueMs - 1));
  EXPECT_EQ(alert("restore_test_due", now)->message,
            "It's been 3 months since anyone checked that a backup opens. Test one now \u2014 it takes a minute "
            "and changes nothing.");
}

TEST_F(BackupStatusTest, ANeverTestedBackupIsDueAWeekAfterTheFirstOne) {
  const std::int64_t now = domain::now_ms();
  healthy(now);
  // healthy() recorded a test; removing the row brings back the state in which none was ever made.
  sql("DELETE FROM meta WHERE key = 'last_restore_test_at'");
  // The last-backup time that healthy() stored does not count here, because the week runs from the
  // audit log.
  EXPECT_FALSE(has("restore_test_due", now));  // no backup.create entry yet
  backup_now();
  // The backup is made after now was taken, so the limit is measured from the time its own entry
  // carries.
  const std::int64_t first = count("SELECT min(at) FROM audit_log WHERE action = 'backup.create'");
  EXPECT_FALSE(has("restore_test_due", first + kFirstRestoreTestDueMs));
  auto due = alert("restore_test_due", first + kFirstRestoreTestDueMs + 1);
  ASSERT_TRUE(due);
  EXPECT_EQ(due->at, std::nullopt);
  EXPECT_TRUE(due->message.starts_with("Check that your backups really open"));
}

TEST_F(BackupStatusTest, FailuresComeInTheirOrder) {
  const std::int64_t now = domain::now_ms();
  healthy(now);
  set_meta(kBackupErrorKey, write_failure_json({5, "disk full"}));
  // Written by hand rather than with write_failure_json, which pins the stored form: an array of
  // the time and the message.
  set_meta(kPendriveErrorKey, R"([6,"stick gone"])");
  set_meta(kLastBackupAtKey, std::to_string(now - kStaleBackupMs - 1));
  sign_in("owner");
  // The pendrive copy and restore test are still recent, so neither adds an alert to the three.
  EXPECT_EQ(kinds(now), (std::vector<std::string>{"failed", "stale", "pendrive_failed"}));
  EXPECT_EQ(*alert("failed", now), make_backup_alert("danger", "failed", "The last backup failed: disk full", 5));
  EXPECT_EQ(*alert("pendrive_failed", now),
            make_backup_alert("warn", "pendrive_failed", "Copy to the pendrive failed: stick gone", 6));

  // One unreadable record fails the whole list, even though the other failure record still reads
  // well.
  set_meta(kPendriveErrorKey, "not json");
  EXPECT_EQ(build_backup_alerts_at(app(), now).error().kind, ErrorKind::Internal);
}

TEST_F(BackupStatusTest, SpaceAlertsScaleWithTheBackupsSize) {
  const std::int64_t now = domain::now_ms();
  healthy(now);
  fake_backup_file(backups(), "Rivano-20250101-180000.rvbak", 10 * kMiB);
  // Ten times 10 MiB stays under the floor of 524,288,000 bytes, so one byte less is already low.
  // The message rounds down: just under 500 MiB is shown as 499 MB.
  drives_->free[backups()] = 524'287'999;
  EXPECT_EQ(alert("low_space", now)->message,
            "Only 499 MB free on this computer \u2014 backups will stop when it's full. Free up space or choose "
            "another backup folder.");
  drives_->free[backups()] = 524'288'000;
  EXPECT_FALSE(has("low_space", now));
  // The 100 MiB file raises the threshold to 1,048,576,000 bytes, so the free space that was
  // enough a moment ago is now low.
  fake_backup_file(backups(), "Rivano-20250102-180000.rvbak", 100 * kMiB);
  EXPECT_TRUE(has("low_space", now));
  drives_->free[backups()] = 1'048'576'000;
  EXPECT_FALSE(has("low_space", now));
  // An entry holding no value makes the fake drives answer that the space is unknown, instead of
  // asking the real disk.
  drives_->free[backups()] = std::nullopt;
  EXPECT_FALSE(has("low_space", now));
  EXPECT_EQ(build_backup_status_at(app(), now)->free_bytes, std::nullopt);

  const fs::path one = add_volume("ONE");
  const fs::path two = add_volume("TWO");
  add_volume("BARE", /*with_pendrive_folder=*/false);
  // The space is set for the volume's root and also covers the pendrive folder inside it, which is
  // the path the builder asks about.
  drives_->free[one] = 100 * kMiB;
  // Five times 100 MiB is 500 MiB, so 499 MiB is low although it is well above the 200 MiB floor.
  drives_->free[two] = 499 * kMiB;
  drives_->free[dir_->path() / "media" / "BARE"] = 0;
  // Plenty of space on the computer keeps low_space out, leaving just the two pendrive alerts.
  drives_->free[backups()] = std::uint64_t{1} << 40;
  auto alerts = *build_backup_alerts_at(app(), now);
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[0].message, "The pendrive ONE has only 100 MB free. Use a bigger pendrive soon.");
  EXPECT_EQ(alerts[1].message, "The pendrive TWO has only 499 MB free. Use a bigger pendrive soon.");
}

TEST_F(BackupStatusTest, TheStatusShowsTheRecordedTimesAndFiles) {
  set_up_keys();
  const BackupResult made = backup_now();
  set_meta(kLastRestoreTestAtKey, "77");
  // Text that is not a number reads as no time at all rather than as an error, so the copy counts
  // as overdue below.
  set_meta(kLastPendriveBackupAtKey, "x");
  auto status = build_backup_status_at(app(), domain::now_ms());
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->configured);
  EXPECT_EQ(status->last_backup_at, std::stoll(*meta(kLastBackupAtKey)));
  EXPECT_EQ(status->last_pendrive_at, std::nullopt);
  EXPECT_TRUE(status->pendrive_overdue);
  EXPECT_EQ(status->last_restore_test_at, 77);
  ASSERT_EQ(status->files.size(), 1u);
  EXPECT_EQ(status->files[0].path, made.path);
  EXPECT_EQ(status->files[0].size, made.size);
}

}  // namespace
}  // namespace rv::app::testing
