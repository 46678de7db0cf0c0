/*
 * Replaces one of the two wrappings of the backup master key, the password's or the recovery
 * key's. Both commands take the same path: load the key record, test the given secret with opens,
 * wrap the master key again with rewrap, and store a changed copy with save_keys. Nothing is
 * stored before save_keys, so a refusal or failure on the way leaves the record as it was.
 */
#include "app/backup/backup_secrets.hpp"

#include <nlohmann/json.hpp>

#include "app/auth/access.hpp"
#include "app/backup/backup_run.hpp"
#include "app/base/backup_error_map.hpp"
#include "app/base/guards.hpp"
#include "app/base/transaction.hpp"
#include "app/setup/first_run.hpp"
#include "domain/try.hpp"
#include "domain/unicode.hpp"
#include "storage/audit.hpp"
#include "storage/backup/backup_keys.hpp"
#include "storage/encoding.hpp"
#include "storage/random_bytes.hpp"

namespace rv::app {
namespace {

using storage::BackupKeys;
using storage::Key32;

// Holds a reference, so it clears the caller's own variable on every return path. Declare it after
// the key, so that it is destroyed first.
struct KeyWipe {
  Key32& key;
  ~KeyWipe() { storage::wipe(key); }
};

// Whether the secret opens the wrapping: no key is false, a failure of the attempt an error.
AppResult<bool> opens(std::string_view salt, std::string_view wrapped, std::string_view secret,
                      const storage::Kdf& kdf) {
  // Three outcomes are kept apart: an error, an empty result for a secret that does not fit, and a
  // key. Only the fact that it opened matters, so the key is wiped at once.
  auto key = storage::unwrap_backup_master_key(salt, wrapped, secret, kdf);
  if (!key) return std::unexpected(map_backup_error(key.error()));
  if (!*key) return false;
  storage::wipe(**key);
  return true;
}

// The new record and its audit entry in one transaction.
AppResult<void> save_keys(AppState& app, const BackupKeys& keys, const storage::RowId& user,
                          std::string_view action) {
  return write_in_transaction(app, AuditNote{user, std::string(action)},
                              [&](storage::Db& db) { return save_backup_keys(db, keys); });
}

// The stored master key re-wrapped under `secret` with the record's cost.
AppResult<storage::WrappedKey> rewrap(const BackupKeys& keys, std::string_view secret) {
  // The master key comes from the record's own hex text, not from unwrapping, so no secret is
  // tested here. Callers must have had a true answer from opens first.
  auto decoded = storage::decode_master_key_hex(keys.bmk);
  if (!decoded) return std::unexpected(map_backup_error(decoded.error()));
  Key32 master = *decoded;
  // The decoded result is a second copy of the key that wipe_master does not cover.
  storage::wipe(*decoded);
  KeyWipe wipe_master{master};
  auto wrapped = storage::wrap_master_key(secret, keys.kdf, master);
  if (!wrapped) return std::unexpected(map_backup_error(wrapped.error()));
  return std::move(*wrapped);
}

}  // namespace

ChangeBackupPasswordArgs::~ChangeBackupPasswordArgs() {
  storage::wipe(password);
  storage::wipe(current);
}

BackupPasswordArgs::~BackupPasswordArgs() { storage::wipe(password); }

AppResult<void> change_backup_password(AppState& app, const Actor& actor,
                                       const ChangeBackupPasswordArgs& args) {
  // These views point into args, whose destructor wipes the strings, so they must not be kept
  // beyond the call.
  const std::string_view password = args.password;
  const std::string_view current = args.current;
  // Counts code points, not bytes: nine Devanagari letters take 27 bytes in UTF-8 and are still
  // too short.
  if (domain::count_code_points(password) < 10) {
    return std::unexpected(validation_error("Backup password must be at least 10 characters"));
  }
  RV_ASSIGN(BackupKeys keys, load_backup_keys(app));
  RV_ASSIGN(bool by_password, opens(keys.salt_pw, keys.wrapped_pw, current, keys.kdf));
  bool by_recovery = false;
  // The recovery wrapping is tried only after the password has failed, so a correct password costs
  // a single attempt.
  if (!by_password) {
    RV_ASSIGN(by_recovery, opens(keys.salt_rk, keys.wrapped_rk, current, keys.kdf));
  }
  if (!by_password && !by_recovery) {
    return std::unexpected(validation_error("That is not the current backup password or recovery key"));
  }
  RV_ASSIGN(storage::WrappedKey wrapped, rewrap(keys, password));
  // Only the password's salt and wrapping are replaced in the copy, so the recovery key in force
  // goes on working.
  BackupKeys changed = storage::clone_backup_keys(keys);
  changed.salt_pw = std::move(wrapped.salt);
  changed.wrapped_pw = std::move(wrapped.wrapped);
  return save_keys(app, changed, actor.user_id, "backup.password_changed");
}

AppResult<NewRecoveryKey> new_backup_recovery_key(AppState& app, const Actor& actor,
                                                  const BackupPasswordArgs& args) {
  const std::string_view password = args.password;
  // The role is checked before the password, so anyone else is refused without learning whether
  // the password was right.
  RV_TRY(require_owner(app, actor, "make a new recovery key"));
  RV_ASSIGN(BackupKeys keys, load_backup_keys(app));
  RV_ASSIGN(bool by_password, opens(keys.salt_pw, keys.wrapped_pw, password, keys.kdf));
  if (!by_password) return std::unexpected(validation_error("That is not the backup password"));

  std::array<std::uint8_t, 15> random{};
  storage::fill_random_or_abort(random);
  NewRecoveryKey answer;
  answer.recovery_key = storage::format_recovery_key(random);
  storage::wipe(random);
  // If wrapping fails, the command returns before save_keys and the old recovery key stays in
  // force.
  RV_ASSIGN(storage::WrappedKey wrapped, rewrap(keys, answer.recovery_key));
  BackupKeys changed = storage::clone_backup_keys(keys);
  changed.salt_rk = std::move(wrapped.salt);
  changed.wrapped_rk = std::move(wrapped.wrapped);
  RV_TRY(save_keys(app, changed, actor.user_id, "backup.recovery_key_replaced"));

  // A backup that carries the new wrapping at once.
  if (auto made = make_backup(app, std::nullopt, actor.user_id, BackupKind::Manual); !made) {
    // The new key is already stored by now. Returning an error would lose its only readable text,
    // so the failure travels beside it.
    answer.backup_error = made.error().message;
  }
  return answer;
}

}  // namespace rv::app
