#pragma once
// Test fixture of the backup operations: an AppState in a private folder whose removable
// volumes and free space the test decides, backup keys at the cheapest cost, and a signed-in
// owner. Test code only.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "app/auth/access.hpp"
#include "app/auth/auth_test_fixture.hpp"
#include "app/backup/backup_run.hpp"
#include "app/backup/drives.hpp"
#include "app/setup/first_run.hpp"
#include "storage/backup/backup_keys.hpp"
#include "storage/meta.hpp"

namespace rv::app::testing {

inline const storage::Kdf kCheapKdf{8, 1, 1};
inline constexpr std::string_view kBackupPassword = "backup password 1";

// Volumes as the test lists them; free space as the test sets it for a folder and everything
// inside it, else the real free space. `on_free_space` runs on every free-space question.
class FakeDrives final : public Drives {
 public:
  std::vector<Volume> mounted_volumes() override { return volumes; }
  std::optional<std::uint64_t> free_space(const std::filesystem::path& path) override {
    if (on_free_space) on_free_space(path);
    const std::optional<std::uint64_t>* found = nullptr;
    std::size_t depth = 0;
    for (const auto& [folder, bytes] : free) {
      const auto parts = static_cast<std::size_t>(std::distance(folder.begin(), folder.end()));
      if (path_within(path, folder) && parts >= depth) {
        found = &bytes;
        depth = parts;
      }
    }
    return found ? *found : query_free_space(path);
  }

  std::vector<Volume> volumes;
  std::map<std::filesystem::path, std::optional<std::uint64_t>> free;
  std::function<void(const std::filesystem::path&)> on_free_space;
};

class BackupTest : public AuthTest {
 protected:
  void SetUp() override {
    set_password_cost(kTestPasswordCost);
    dir_ = std::make_unique<rv::testing::TempDir>();
    std::filesystem::create_directories(data_dir());
    drives_ = std::make_shared<FakeDrives>();
    app_ = make_test_app_state(data_dir(), drives_);
    owner_id_ = add_account(AccountSpec("owner").as(domain::Role::Admin).owner());
    owner_ = sign_in("owner");
  }

  std::filesystem::path data_dir() const { return dir_->path() / "data"; }
  std::filesystem::path backups() const { return data_dir() / "backups"; }

  // The owner as the backup commands' guard hands the operations over.
  Actor owner() {
    auto actor = require_permission(app(), owner_, Permission::BackupManage);
    EXPECT_TRUE(actor.has_value());
    return actor ? *actor : Actor{};
  }

  // Backup keys made as setup makes them, at the cheapest cost; the recovery key is kept.
  void set_up_keys() {
    auto made = storage::create_backup_keys(kBackupPassword, kCheapKdf);
    ASSERT_TRUE(made);
    recovery_key_ = made->recovery_key;
    auto db = lock_db(app());
    ASSERT_TRUE(save_backup_keys(**db, made->keys));
  }

  // A removable volume "<dir>/media/<name>", with the pendrive folder when asked.
  std::filesystem::path add_volume(const std::string& name, bool with_pendrive_folder = true) {
    const std::filesystem::path path = dir_->path() / "media" / name;
    std::filesystem::create_directories(with_pendrive_folder ? path / kPendriveFolderName : path);
    drives_->volumes.push_back({name, path.string()});
    return path;
  }

  std::optional<std::string> meta(std::string_view key) {
    auto db = lock_db(app());
    return *storage::meta_get(**db, key);
  }
  void set_meta(std::string_view key, std::string_view value) {
    auto db = lock_db(app());
    ASSERT_TRUE(storage::meta_set(**db, key, value));
  }

  // The detail of the newest entry with the action, or null.
  nlohmann::json last_detail(std::string_view action) {
    auto db = lock_db(app());
    auto row = (*db)->query_row("SELECT detail FROM audit_log WHERE action = ?1 ORDER BY seq DESC LIMIT 1", action);
    if (!row || !*row) return nullptr;
    return nlohmann::json::parse((*row)->text(0));
  }

  // A sparse file named like a backup: listings see its size at once.
  void fake_backup_file(const std::filesystem::path& folder, std::string_view name, std::uint64_t size) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary).close();
    std::filesystem::resize_file(folder / name, size);
  }

  BackupResult backup_now(BackupKind kind = BackupKind::Manual,
                          const std::optional<std::filesystem::path>& target = std::nullopt) {
    auto made = make_backup(app(), target, owner_id_, kind);
    EXPECT_TRUE(made) << (made ? "" : made.error().message);
    return made ? *made : BackupResult{};
  }

  std::shared_ptr<FakeDrives> drives_;
  storage::RowId owner_id_;
  std::string owner_;
  std::string recovery_key_;
};

}  // namespace rv::app::testing
