/*
 * Tests both commands mainly by their effect: which secret opens which backup file. The fixture
 * sets up keys before each test, backups from before and after a change are tried with the old and
 * the new secrets, and counts of audit entries show that a refused command recorded nothing.
 */
#include "app/backup/backup_secrets.hpp"

#include <gtest/gtest.h>

#include "app/backup/backup_test_fixture.hpp"
#include "app/backup/restore.hpp"
#include "storage/backup/backup_listing.hpp"

namespace rv::app::testing {
namespace {

namespace fs = std::filesystem;

class BackupSecretsTest : public BackupTest {
 protected:
  // The base fixture has to be ready first, since set_up_keys works on what it prepared.
  void SetUp() override {
    BackupTest::SetUp();
    set_up_keys();
  }
  // Any error counts as not opening, so a false answer alone does not show a wrong secret. The
  // tests pair it with a secret that does open the same file.
  bool opens(const BackupResult& file, std::string_view secret) {
    return test_backup_file(app(), owner(), file.path, secret).has_value();
  }
};

TEST_F(BackupSecretsTest, ANewPasswordOpensOnlyTheFilesWrittenAfterIt) {
  // Written before the change, so this file carries the first password's wrapping.
  const BackupResult before = backup_now(BackupKind::Manual, dir_->path() / "before");
  ASSERT_TRUE(change_backup_password(app(), owner(), {"second backup password", std::string(kBackupPassword)}));
  // The entry has an empty detail, so neither password ends up in the audit log.
  EXPECT_EQ(last_detail("backup.password_changed"), nlohmann::json::object());
  const BackupResult after = backup_now(BackupKind::Manual, dir_->path() / "after");

  // Each file answers to the password in force when it was written. The recovery key opens both,
  // because changing the password leaves its wrapping alone.
  EXPECT_TRUE(opens(before, kBackupPassword));
  EXPECT_TRUE(opens(before, recovery_key_));
  EXPECT_FALSE(opens(before, "second backup password"));
  EXPECT_TRUE(opens(after, "second backup password"));
  EXPECT_TRUE(opens(after, recovery_key_));
  EXPECT_FALSE(opens(after, kBackupPassword));

  // The recovery key also proves the right to change it.
  EXPECT_TRUE(change_backup_password(app(), owner(), {"third backup password", recovery_key_}));
}

// The rows run in order on one app, and the accepted one must stay last: it changes the password,
// after which kBackupPassword would no longer be the current secret for a later row.
TEST_F(BackupSecretsTest, ChangingThePasswordNeedsTheCurrentSecretAndTenCharacters) {
  struct Case {
    const char* name;
    std::string current;
    std::string password;
    const char* refusal;  // null: accepted
  } cases[] = {
      {"a stranger's guess", "guessed password", "my own password", "That is not the current backup password or recovery key"},
      {"nine multi-byte letters", std::string(kBackupPassword), "\u0905\u0906\u0907\u0908\u0909\u090a\u090b\u090f\u0910",
       "Backup password must be at least 10 characters"},
      {"ten multi-byte letters", std::string(kBackupPassword),
       "\u0905\u0906\u0907\u0908\u0909\u090a\u090b\u090f\u0910\u0913", nullptr},
  };
  for (const Case& c : cases) {
    auto changed = change_backup_password(app(), owner(), {c.password, c.current});
    if (c.refusal) {
      ASSERT_FALSE(changed) << c.name;
      EXPECT_EQ(changed.error(), AppError::validation(c.refusal)) << c.name;
    } else {
      EXPECT_TRUE(changed) << c.name << ": " << changed.error().message;
    }
  }
  // Three attempts but one entry: the two refusals left no trace of a change.
  EXPECT_EQ(audit_count("backup.password_changed"), 1);
}

TEST_F(BackupSecretsTest, ANewRecoveryKeyComesWithABackupThatCarriesIt) {
  const BackupResult before = backup_now(BackupKind::Manual, dir_->path() / "before");
  auto made = new_backup_recovery_key(app(), owner(), BackupPasswordArgs(std::string(kBackupPassword)));
  ASSERT_TRUE(made) << made.error().message;
  // This is the length of the formatted text, not of the 15 random bytes behind it.
  EXPECT_EQ(made->recovery_key.size(), 29u);
  EXPECT_FALSE(made->backup_error);
  EXPECT_EQ(audit_count("backup.recovery_key_replaced"), 1);

  // The answer names no file, so the backup made by the command is taken from the front of the
  // listing. Only its path matters to opens; the other fields are filler.
  const BackupResult latest{storage::list_backup_files(backups()).front().path, 0, true};
  EXPECT_TRUE(opens(latest, made->recovery_key));
  EXPECT_FALSE(opens(latest, recovery_key_));
  EXPECT_TRUE(opens(before, recovery_key_));
}

TEST_F(BackupSecretsTest, ANewRecoveryKeyIsTheOwnersAndNeedsThePassword) {
  // The recovery key would be accepted for changing the password, but here only the password
  // wrapping is tried.
  EXPECT_EQ(new_backup_recovery_key(app(), owner(), BackupPasswordArgs(recovery_key_)).error(),
            AppError::validation("That is not the backup password"));
  add_account(AccountSpec("admin2").as(domain::Role::Admin));
  const std::string admin2 = sign_in("admin2");
  // This admin holds BackupManage and gives the right password, so only the owner rule can refuse.
  EXPECT_EQ(new_backup_recovery_key(app(), *require_permission(app(), admin2, Permission::BackupManage),
                                    BackupPasswordArgs(std::string(kBackupPassword)))
                .error(),
            AppError::forbidden("Only the owner can make a new recovery key"));
  EXPECT_EQ(audit_count("backup.recovery_key_replaced"), 0);

  // A backup that fails afterwards does not take the new key back.
  drives_->free[backups()] = 1024;
  // The free space set above is too small for a backup, which fails only after the new key is
  // saved. The command therefore succeeds and reports the failure in backup_error.
  auto made = new_backup_recovery_key(app(), owner(), BackupPasswordArgs(std::string(kBackupPassword)));
  ASSERT_TRUE(made);
  ASSERT_TRUE(made->backup_error);
  EXPECT_TRUE(made->backup_error->starts_with("Not enough space on this computer")) << *made->backup_error;
  // The count was 0 after the two refusals, so this entry belongs to the command whose backup
  // failed.
  EXPECT_EQ(audit_count("backup.recovery_key_replaced"), 1);
}

}  // namespace
}  // namespace rv::app::testing
