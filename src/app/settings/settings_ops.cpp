/*
 * Runs the settings commands: two reads that load the stored record afresh, and a save that
 * tidies, checks and writes a whole record. The save works on its own copy and answers that copy,
 * so the caller sees the tidied values.
 */
#include "app/settings/settings_ops.hpp"

#include <nlohmann/json.hpp>

#include "app/base/transaction.hpp"
#include "app/settings/shop_settings_checks.hpp"
#include "domain/try.hpp"
#include "domain/unicode.hpp"

namespace rv::app {

AppResult<ShopSettings> get_settings(AppState& app, const Actor&) { return load_settings(app); }

AppResult<std::vector<std::string>> billing_missing(AppState& app, const Actor&) {
  RV_ASSIGN(ShopSettings settings, load_settings(app));
  return missing_shop_details(settings);
}

AppResult<ShopSettings> save_settings(AppState& app, const Actor& actor, const SaveSettingsArgs& args) {
  ShopSettings settings = args.settings;
  // Must come before the check, which would refuse the small letters of 32abcde1234f1z5.
  settings.gstin = tidy_gstin(settings.gstin);
  settings.upi_vpa = std::string(domain::trim_unicode(settings.upi_vpa));
  RV_TRY(validate_shop_settings(settings));
  RV_TRY(write_in_transaction(app, AuditNote{actor.user_id, "settings.update"},
                              [&](storage::Db& db) { return save_shop_settings(db, settings); }));
  return settings;
}

}  // namespace rv::app

namespace rv::app::wire {

template <>
const RecordSpec<SaveSettingsArgs>& WireRecord<SaveSettingsArgs>::layout() {
  // The record itself is required, but keys absent inside it take their defaults, so saving a
  // partial record resets what it leaves out.
  static const RecordSpec<SaveSettingsArgs> s{
      "SaveSettingsArgs", {field<Rec<ShopSettings>>("settings", Presence::Required, &SaveSettingsArgs::settings)}};
  return s;
}

}  // namespace rv::app::wire
