/*
 * Makes real backups through the shared fixture and puts them through the restore test, staging
 * and the fresh-install restore, checking the answers, the audit entries and the staged database.
 * Most cases use a file as backup_now wrote it; the others rewrite its manifest and keep the body,
 * so a refusal can be traced to that one change. What was staged is judged by opening it and
 * counting its rows, since user counts and schema versions tell which backup it came from.
 */
#include "app/backup/restore.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "app/backup/backup_test_fixture.hpp"
#include "storage/backup/backup_file.hpp"
#include "storage/connection.hpp"
#include "storage/meta.hpp"
#include "storage/migrations.hpp"

namespace rv::app::testing {
namespace {

namespace fs = std::filesystem;

class RestoreTestFixture : public BackupTest {
 protected:
  void SetUp() override {
    // GoogleTest calls only this override, so the base's set-up has to be called by hand.
    BackupTest::SetUp();
    set_up_keys();
  }

  fs::path staged() const { return data_dir() / kStagedRestoreName; }

  // The staged file's rows, opened as start-up will open it.
  std::int64_t staged_count(std::string_view sql) {
    // The key comes from the live secret store, not from the backup, so opening the file also
    // proves which key it was staged under.
    auto key = app().secrets->get_secret(storage::kDatabaseKeyName);
    auto db = storage::open_database(staged(), *key);
    EXPECT_TRUE(db) << (db ? "" : storage::describe_storage_error(db.error()));
    // No count or version queried here is -1, so after a failed open the caller's comparison fails
    // too and the missing database is never used.
    if (!db) return -1;
    return *db->query_int(sql);
  }

  // A copy of a backup file with its manifest changed.
  fs::path with_manifest(const fs::path& file, const std::function<void(storage::Manifest&)>& change) {
    std::ifstream in(file, std::ios::binary);
    // The empty second iterator stands for the end of the stream, so the whole file is read byte
    // for byte, whitespace included.
    std::string bytes{std::istreambuf_iterator<char>(in), {}};
    // The manifest lies between the first two newlines. For "H\nM\nB" they are at 1 and 3, so the
    // manifest is the 3 - 1 - 1 = 1 character from position 2.
    const std::size_t first = bytes.find('\n');
    const std::size_t second = bytes.find('\n', first + 1);
    auto manifest = *storage::read_manifest_json(bytes.substr(first + 1, second - first - 1));
    change(manifest);
    const fs::path out = dir_->path() / "changed.rvbak";
    // The first piece ends with its newline and the last begins with one, so only the JSON between
    // them changes. The temporary stream closes at the end of the statement, so the file is
    // complete before its path is returned.
    std::ofstream(out, std::ios::binary) << bytes.substr(0, first + 1) << *storage::write_manifest_json(manifest)
                                         << bytes.substr(second);
    return out;
  }
};

TEST_F(RestoreTestFixture, ABackupOpensWithItsPasswordOrItsRecoveryKey) {
  add_account(AccountSpec("asha").as(domain::Role::Pharmacist));
  const storage::RowId gone = add_account(AccountSpec("ravi"));
  sql("UPDATE users SET deleted_at = 1 WHERE id = ?1", gone.text());
  const BackupResult made = backup_now();

  for (std::string secret : {std::string(kBackupPassword), recovery_key_}) {
    auto test = test_backup_file(app(), owner(), made.path, secret);
    ASSERT_TRUE(test) << test.error().message;
    auto manifest = storage::read_backup_header(made.path)->manifest;
    EXPECT_EQ(test->created_at, manifest.created_at);
    EXPECT_EQ(test->app_version, "0.1.3");
    // The fixture's own account and the two added here make 3: setting deleted_at leaves ravi's
    // row in the table.
    EXPECT_EQ(test->users, 3);
    EXPECT_GT(test->activity, 0);
    EXPECT_EQ(last_detail("backup.restore_tested"),
              (nlohmann::json{{"backup_at", manifest.created_at}, {"ok", true}}));
  }
  EXPECT_TRUE(meta(kLastRestoreTestAtKey));
}

TEST_F(RestoreTestFixture, AFailedTestIsRecordedButMovesNothing) {
  const BackupResult made = backup_now();
  // A marker no real run would write, so a failed test that touched the time would show.
  set_meta(kLastRestoreTestAtKey, "42");
  auto wrong = test_backup_file(app(), owner(), made.path, "not the password");
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error(), AppError::validation("wrong backup password or recovery key"));
  // With a wrong secret the entry has a null backup_at, where a passed test records the manifest's
  // created_at.
  EXPECT_EQ(last_detail("backup.restore_tested"), (nlohmann::json{{"backup_at", nullptr}, {"ok", false}}));
  EXPECT_EQ(meta(kLastRestoreTestAtKey), "42");

  // A wrapping changed in the manifest opens with neither secret.
  const fs::path tampered = with_manifest(made.path, [](storage::Manifest& m) { m.wrapped_pw = m.wrapped_rk; });
  // The password is the right one, so the refusal comes from the replaced wrapping alone; it reads
  // the same as a mistyped secret.
  auto tampered_test = test_backup_file(app(), owner(), tampered, kBackupPassword);
  ASSERT_FALSE(tampered_test);
  EXPECT_EQ(tampered_test.error().message, "wrong backup password or recovery key");

}

TEST_F(RestoreTestFixture, StagingKeepsOnlyTheLatestBackupUnderTheLiveKey) {
  const BackupResult first = backup_now();
  auto staged_first = stage_backup_restore(app(), owner(), first.path, kBackupPassword);
  ASSERT_TRUE(staged_first) << staged_first.error().message;
  // One user now and two after the next backup: the count shows which of the two backups the
  // staged file holds.
  EXPECT_EQ(staged_count("SELECT count(*) FROM users"), 1);

  add_account(AccountSpec("asha"));
  const BackupResult second = backup_now();
  auto staged_second = stage_backup_restore(app(), owner(), second.path, recovery_key_);
  ASSERT_TRUE(staged_second) << staged_second.error().message;
  EXPECT_EQ(staged_second->created_at, storage::read_backup_header(second.path)->manifest.created_at);
  EXPECT_EQ(staged_count("SELECT count(*) FROM users"), 2);
  EXPECT_EQ(last_detail("backup.restore_staged"), (nlohmann::json{{"backup_at", staged_second->created_at}}));
  // Nothing but the staged file is left in the data folder.
  for (const auto& entry : fs::directory_iterator(data_dir())) {
    // Leftover work files are recognised by a leading dot, which the staged file's name does not
    // have.
    EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
  }
}

TEST_F(RestoreTestFixture, ABackupFromANewerSchemaNeverReachesTheStagedFile) {
  const BackupResult current = backup_now();
  ASSERT_TRUE(stage_backup_restore(app(), owner(), current.path, kBackupPassword));
  constexpr std::int64_t latest = storage::kLatestSchemaVersion;
  // The extra row makes the live database look migrated by a later program, so the next backup
  // carries latest + 1 both in its manifest and in its own table.
  sql(fmt::format("INSERT INTO schema_migrations(version, name, applied_at) VALUES ({}, 'future', 0)", latest + 1));
  const BackupResult newer = backup_now(BackupKind::Manual, dir_->path() / "newer");
  EXPECT_EQ(storage::read_backup_header(newer.path)->manifest.schema_version, latest + 1);

  auto refused = stage_backup_restore(app(), owner(), newer.path, kBackupPassword);
  EXPECT_EQ(refused.error(), AppError::validation("This backup is from a newer version of the app. Update the app first."));
  // The earlier staged file is untouched.
  EXPECT_EQ(staged_count("SELECT max(version) FROM schema_migrations"), latest);

  // A manifest that hides the version is caught by the database's own.
  const fs::path hidden = with_manifest(newer.path, [](storage::Manifest& m) { m.schema_version = latest; });
  // The manifest now claims latest while the database inside still says latest + 1. The manifest
  // alone gives no reason to refuse, so the answer is damage, not the advice to update.
  auto caught = stage_backup_restore(app(), owner(), hidden, kBackupPassword);
  EXPECT_EQ(caught.error(), AppError::validation("backup file is damaged: schema version differs from the manifest"));
  EXPECT_EQ(staged_count("SELECT max(version) FROM schema_migrations"), latest);
}

TEST_F(RestoreTestFixture, AFreshRestoreNeedsAnInstallationWithoutUsers) {
  const BackupResult made = backup_now();
  auto refused = restore_fresh_install(app(), made.path, kBackupPassword);
  EXPECT_EQ(refused.error(), AppError::forbidden("You don't have permission to do this"));
  EXPECT_FALSE(fs::exists(staged()));

  sql("UPDATE users SET deleted_at = 1");
  auto allowed = restore_fresh_install(app(), made.path, kBackupPassword);
  ASSERT_TRUE(allowed) << allowed.error().message;
  // The backup was made before the update, so its user is still active. The live database would
  // count 0 here, which proves that the row came from the backup.
  EXPECT_EQ(staged_count("SELECT count(*) FROM users WHERE deleted_at IS NULL"), 1);
}

TEST_F(RestoreTestFixture, ANotABackupAnswersItsOwnText) {
  const fs::path other = dir_->path() / "notes.txt";
  std::ofstream(other) << "shopping list\n";
  EXPECT_EQ(stage_backup_restore(app(), owner(), other, kBackupPassword).error(),
            AppError::validation("not a Orvanta Crest backup file"));
  // A missing file is a fault and not a correctable input, so it is Internal; only the kind is
  // compared, not the wording.
  EXPECT_EQ(restore_to_staging(app(), dir_->path() / "missing.rvbak", kBackupPassword).error().kind,
            ErrorKind::Internal);
}

}  // namespace
}  // namespace rv::app::testing
