#pragma once
// Two uses of a backup file the user picks, opened with the typed backup password or recovery
// key (the password is tried first): the restore test, which proves the file opens and
// changes nothing but its own record, and the staged restore, which leaves a complete database
// "restore-staged.db" in the data folder for start-up to swap in at the next start. Neither
// holds the database lock while it decrypts, restores, checks or copies; the master key and
// the copy of the database key are wiped before they return.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "storage/backup/backup_file.hpp"
#include "storage/secret_store.hpp"

namespace rv::app {

using storage::Manifest;

inline constexpr std::string_view kStagedRestoreName = "restore-staged.db";

struct RestoreTest {
  std::int64_t created_at = 0;
  std::string shop_name;
  std::string app_version;
  std::int64_t users = 0;     // rows of the backup's users, removed accounts included
  std::int64_t activity = 0;  // rows of the backup's audit log
  bool operator==(const RestoreTest&) const = default;
};

// For an actor who passed backup_manage: the file opened, restored into a throw-away database
// in the system's temporary folder, checked and counted, then discarded. Passed or failed,
// one "backup.restore_tested" entry; a passed test also sets last_restore_test_at. A failed
// test answers its error through map_backup_error.
AppResult<RestoreTest> test_backup_file(AppState& app, const Actor& actor,
                                        const std::filesystem::path& path, std::string_view secret);

// No guard of its own. The file opened and restored (temporary copies in the data folder),
// checked, and its own schema version read: one that differs from the manifest's is Damaged,
// one newer than this program Validation "This backup is from a newer version of the app.
// Update the app first." Only then is it written, under the database key of the secret store,
// to a temporary file in the data folder that is synced and renamed over the staged file, so
// an earlier staged file is replaced whole or not at all. The data folder's backup lock is
// held throughout (one staging at a time); what a killed staging left there goes when it is
// taken.
AppResult<Manifest> restore_to_staging(const std::filesystem::path& data_dir,
                                       storage::SecretStore& secrets,
                                       const std::filesystem::path& path, std::string_view secret);
AppResult<Manifest> restore_to_staging(AppState& app, const std::filesystem::path& path,
                                       std::string_view secret);

// For an actor who passed backup_manage: restore_to_staging, then "backup.restore_staged".
AppResult<Manifest> stage_backup_restore(AppState& app, const Actor& actor,
                                         const std::filesystem::path& path, std::string_view secret);

// For an installation without users (removed ones do not count): Forbidden "You don't have
// permission to do this" when a user exists, before staging and again after it (a setup that
// finished meanwhile keeps its database: the staged file is removed).
AppResult<Manifest> restore_fresh_install(AppState& app, const std::filesystem::path& path,
                                          std::string_view secret);

}  // namespace rv::app
