/*
 * Takes a new installation to one with an owner account, saved settings and backup keys, and tells
 * the caller at start whether that is still to be done. Having no users is the sole sign that
 * set-up is open, for both boot_status and the refusal. run_setup checks the input, does the slow
 * hashing and key making without the database lock, then takes the lock again for write_setup,
 * which repeats the refusal before it writes. The layouts at the end tie the JSON keys to the
 * fields of the records passed in and out.
 */
#include "app/setup/first_run.hpp"

#include <fmt/core.h>
#include <fmt/ranges.h>

#include <nlohmann/json.hpp>

#include "app/auth/password_hash.hpp"
#include "app/base/backup_error_map.hpp"
#include "app/base/guards.hpp"
#include "app/base/mapped.hpp"
#include "app/settings/shop_settings_checks.hpp"
#include "app/wire/wire_enums.hpp"
#include "domain/checks.hpp"
#include "domain/try.hpp"
#include "domain/unicode.hpp"
#include "storage/audit.hpp"
#include "storage/encoding.hpp"
#include "storage/meta.hpp"
#include "storage/users/user_store.hpp"

namespace rv::app {
namespace {

using storage::count_users;
using storage::insert_user;
using storage::kUsersTable;
using storage::NewUser;

// Backup keys are saved under this name, so after a change of it those already stored would no
// longer be found.
constexpr std::string_view kBackupKeysMetaKey = "backup_keys";

std::string trimmed(std::string_view text) { return std::string(domain::trim_unicode(text)); }

// Called twice in one set-up: early, to spare the slow work, and again in the audited write, where
// the answer decides.
storage::StorageResult<void> refuse_if_set_up(storage::Db& db) {
  RV_ASSIGN(auto users, count_users(db));
  if (users != 0) return std::unexpected(storage::StorageError::integrity("already set up"));
  return {};
}

}  // namespace

// Starts from the defaults, so anything the form does not ask for has a usable value. Each typed
// text is trimmed before it is tested, because the checks compare most texts as they stand.
AppResult<ShopSettings> build_setup_settings(const SetupInput& input) {
  ShopSettings settings = shop_settings_defaults();
  settings.shop_name = trimmed(input.shop_name);
  settings.address = trimmed(input.address);
  settings.phone = trimmed(input.phone);
  settings.drug_licence_20b = trimmed(input.drug_licence_20b);
  settings.drug_licence_21b = trimmed(input.drug_licence_21b);
  settings.pharmacist_name = trimmed(input.pharmacist_name);
  settings.pharmacist_reg_no = trimmed(input.pharmacist_reg_no);
  settings.gst_mode = input.gst_mode;
  settings.gstin = tidy_gstin(input.gstin);
  // The state code follows from a well-formed GSTIN: "29ABCDE1234F1Z5" gives "29", so the two
  // cannot disagree. A blank or misshapen GSTIN leaves the default code in place, and a misshapen
  // one is then refused by validate_shop_settings.
  if (is_valid_gstin(settings.gstin)) settings.state_code = settings.gstin.substr(0, 2);

  // Asked before the validation, since this names every blank detail in one message, while
  // validation stops at its first problem.
  auto missing = missing_shop_details(settings);
  if (!missing.empty()) {
    return std::unexpected(
        validation_error(fmt::format("Fill in to finish setup: {}", fmt::join(missing, ", "))));
  }
  RV_TRY(validate_shop_settings(settings));
  return settings;
}

storage::StorageResult<void> save_backup_keys(storage::Db& db, const storage::BackupKeys& keys) {
  std::string text = storage::write_backup_keys(keys);
  // The result is held, not returned at once, so that the text with the keys is wiped whether or
  // not the save succeeded.
  auto saved = storage::meta_set(db, kBackupKeysMetaKey, text);
  storage::wipe(text);
  return saved;
}

// All the writes sit in one callback, and the first error leaves it and skips the rest. The audit
// entry starts without a user, because none exists yet.
storage::StorageResult<void> write_setup(storage::Db& db, const SetupContext& context) {
  return storage::write_audited(
      db, {std::nullopt, "setup.complete"},
      [&](storage::Db& db, storage::AuditNote& entry) -> storage::StorageResult<void> {
        // Needed although run_setup has already asked: the lock was free during the slow work, so
        // another call may have finished set-up in between.
        RV_TRY(refuse_if_set_up(db));
        NewUser owner;
        owner.username = context.username;
        owner.display_name = context.display_name;
        owner.role = domain::Role::Admin;
        owner.password_hash = context.password_hash;
        // The owner has just chosen this password, so there is no reason to ask for a new one at
        // first login.
        owner.must_change_pw = false;
        owner.is_owner = true;
        RV_ASSIGN(auto owner_id, insert_user(db, context.identity, owner));
        RV_TRY(save_shop_settings(db, context.settings));
        RV_TRY(save_backup_keys(db, context.backup_keys));
        // The owner, once it exists, makes the entry about itself.
        entry.user_id = owner_id;
        entry.entity = storage::AuditEntity{std::string(kUsersTable), owner_id};
        return {};
      });
}

AppResult<BootStatus> boot_status(AppState& app) {
  std::int64_t users = 0;
  {
    // The inner scope gives the lock back before load_settings, which is handed app and not the
    // locked handle. users is declared outside so that the count outlives the scope.
    RV_ASSIGN(DbGuard db, lock_db(app));
    RV_ASSIGN(users, read_or_map(count_users(*db)));
  }
  RV_ASSIGN(ShopSettings settings, load_settings(app));
  return BootStatus{users == 0, std::move(settings.shop_name), app.app_version};
}

// Unwraps the command's arguments and wraps the recovery key; the work and the refusals are in
// run_setup.
AppResult<SetupAnswer> setup(AppState& app, const SetupArgs& args) {
  RV_ASSIGN(std::string recovery_key, run_setup(app, args.input));
  return SetupAnswer{std::move(recovery_key)};
}

// Tests run from cheap to costly, and the first failure is the one reported. On success the result
// is the recovery key.
AppResult<std::string> run_setup(AppState& app, const SetupInput& input) {
  // Asked first: the password hash and the backup key take a second of work and 64 MiB
  // that a shop already set up must not be made to spend on every call.
  {
    RV_ASSIGN(auto db, lock_db(app));
    RV_TRY(read_or_map(refuse_if_set_up(*db)));
  }
  // The name stored later is the one check_username returns, not the text as typed.
  auto username = domain::check_username(input.username);
  if (!username) return std::unexpected(domain_error_bare(username.error()));
  // Counts characters, not bytes: three rupee signs are nine bytes but still too short.
  if (domain::count_code_points(input.password) < 8) {
    return std::unexpected(validation_error("password must be at least 8 characters"));
  }
  if (domain::count_code_points(input.backup_password) < 10) {
    return std::unexpected(validation_error("Backup password must be at least 10 characters"));
  }
  // Compared exactly as typed. Neither password is trimmed, so a space at the end makes them
  // differ.
  if (input.backup_password == input.password) {
    return std::unexpected(validation_error("Use a different password for backups than for login"));
  }
  std::string display_name = trimmed(input.display_name);
  // The display name is no part of the settings, so the later checks would not catch a blank one.
  if (trimmed(input.shop_name).empty() || display_name.empty()) {
    return std::unexpected(validation_error("Shop name and your name are required"));
  }
  // Done before the hashing, so wrong shop details are refused without the slow work.
  RV_ASSIGN(auto settings, build_setup_settings(input));

  // The slow work runs before the lock, so other commands are not held up.
  auto hash = make_password_hash(input.password);
  if (!hash) return std::unexpected(crypto_error_to_app_error(hash.error()));
  auto keys = storage::create_backup_keys(input.backup_password, app.kdf);
  if (!keys) return std::unexpected(map_backup_error(keys.error()));

  // The checked values are moved out and must not be used after this. Only the keys member is
  // taken from the created keys; the recovery key stays behind for the return.
  SetupContext context{app.identity, std::move(*username), std::move(display_name),
                       std::move(*hash), std::move(settings), std::move(keys->keys)};
  {
    RV_ASSIGN(auto db, lock_db(app));
    RV_TRY(read_or_map(write_setup(*db, context)));
  }
  // Reached only when everything was written, so a failed set-up hands out no recovery key for
  // backup keys that were not saved.
  return std::move(keys->recovery_key);
}

}  // namespace rv::app

namespace rv::app::wire {

// Built on the first call and shared by reference afterwards. Every key is required, so even a
// detail left blank on the form must be sent, as an empty text.
template <>
const RecordSpec<SetupInput>& WireRecord<SetupInput>::layout() {
  static const RecordSpec<SetupInput> s{
      "SetupInput",
      {
          field<Text>("shop_name", Presence::Required, &SetupInput::shop_name),
          field<Text>("username", Presence::Required, &SetupInput::username),
          field<Text>("display_name", Presence::Required, &SetupInput::display_name),
          field<Text>("password", Presence::Required, &SetupInput::password),
          field<Text>("backup_password", Presence::Required, &SetupInput::backup_password),
          field<Text>("address", Presence::Required, &SetupInput::address),
          field<Text>("phone", Presence::Required, &SetupInput::phone),
          field<Text>("drug_licence_20b", Presence::Required, &SetupInput::drug_licence_20b),
          field<Text>("drug_licence_21b", Presence::Required, &SetupInput::drug_licence_21b),
          field<Text>("pharmacist_name", Presence::Required, &SetupInput::pharmacist_name),
          field<Text>("pharmacist_reg_no", Presence::Required, &SetupInput::pharmacist_reg_no),
          field<Enum<GstMode>>("gst_mode", Presence::Required, &SetupInput::gst_mode),
          field<Text>("gstin", Presence::Required, &SetupInput::gstin),
      }};
  return s;
}

// The record is nested, so the arguments arrive as {"input":{...}}, with the inner object read by
// the SetupInput layout above.
template <>
const RecordSpec<SetupArgs>& WireRecord<SetupArgs>::layout() {
  static const RecordSpec<SetupArgs> s{
      "SetupArgs", {field<Rec<SetupInput>>("input", Presence::Required, &SetupArgs::input)}};
  return s;
}

template <>
const RecordSpec<SetupAnswer>& WireRecord<SetupAnswer>::layout() {
  static const RecordSpec<SetupAnswer> s{
      "SetupAnswer", {field<Text>("recovery_key", Presence::Required, &SetupAnswer::recovery_key)}};
  return s;
}

template <>
const RecordSpec<BootStatus>& WireRecord<BootStatus>::layout() {
  static const RecordSpec<BootStatus> s{
      "BootStatus",
      {
          field<Flag>("needs_setup", Presence::Required, &BootStatus::needs_setup),
          field<Text>("shop_name", Presence::Required, &BootStatus::shop_name),
          field<Text>("app_version", Presence::Required, &BootStatus::app_version),
      }};
  return s;
}

}  // namespace rv::app::wire
