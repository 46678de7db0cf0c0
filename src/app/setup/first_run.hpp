#pragma once
// First-run setup: turns an installation without accounts into a shop with its owner, its
// settings and its backup keys, written together in one transaction, exactly once.
#include <string>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/settings/shop_settings.hpp"
#include "app/wire/reader.hpp"
#include "storage/backup/backup_keys.hpp"
#include "storage/identity.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

struct SetupInput {
  std::string shop_name;
  std::string username;
  std::string display_name;
  std::string password;
  std::string backup_password;
  std::string address;
  std::string phone;
  std::string drug_licence_20b;
  std::string drug_licence_21b;
  std::string pharmacist_name;
  std::string pharmacist_reg_no;
  GstMode gst_mode = GstMode::Unregistered;
  std::string gstin;
};

struct SetupContext {
  storage::InstallIdentity identity;  // created_by unset: nobody exists yet
  std::string username;               // checked: trimmed, lower case
  std::string display_name;           // trimmed
  std::string password_hash;
  ShopSettings settings;
  storage::BackupKeys backup_keys;
};

// What the front end asks before anyone signs in: whether the shop still has to be set up.
struct BootStatus {
  bool needs_setup = false;  // no account that is not removed
  std::string shop_name;
  std::string app_version;
};
AppResult<BootStatus> boot_status(AppState& app);

// The setup command: its one argument, and the recovery key shown to the owner once.
struct SetupArgs {
  SetupInput input;
};
struct SetupAnswer {
  std::string recovery_key;
};
AppResult<SetupAnswer> setup(AppState& app, const SetupArgs& args);

// Refuses a shop already set up (Internal "integrity check failed: already set up") before
// anything else; then checks in a fixed order (the first failure answers and nothing is
// written), hashes the password and makes the backup keys without any lock, then writes
// under the database lock. The answer is the recovery key text, shown to the owner once.
AppResult<std::string> run_setup(AppState& app, const SetupInput& input);

// The defaults with the input's shop details; refuses missing statutory details and any
// failing settings check.
AppResult<ShopSettings> build_setup_settings(const SetupInput& input);

// One transaction: refuses ("already set up") when any account exists, then the owner, the
// settings, the backup keys and the audit entry "setup.complete".
storage::StorageResult<void> write_setup(storage::Db& db, const SetupContext& context);

// Compact JSON under the meta key "backup_keys" (insert or replace).
storage::StorageResult<void> save_backup_keys(storage::Db& db, const storage::BackupKeys& keys);

}  // namespace rv::app

namespace rv::app::wire {
template <> const RecordSpec<SetupInput>& WireRecord<SetupInput>::layout();
template <> const RecordSpec<SetupArgs>& WireRecord<SetupArgs>::layout();
template <> const RecordSpec<SetupAnswer>& WireRecord<SetupAnswer>::layout();
template <> const RecordSpec<BootStatus>& WireRecord<BootStatus>::layout();
}  // namespace rv::app::wire
