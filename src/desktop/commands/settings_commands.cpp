// The shop settings record for the front end: read it, save a whole new one, and list the
// statutory details still blank.
#include <nlohmann/json.hpp>

#include "app/auth/access.hpp"
#include "app/frame/guards.hpp"
#include "app/settings/shop_settings.hpp"
#include "app/settings/shop_settings_checks.hpp"
#include "app/wire/reader.hpp"
#include "desktop/frame/command_handler.hpp"
#include "domain/try.hpp"
#include "domain/unicode.hpp"
#include "storage/audit.hpp"

namespace rv::desktop::commands {
namespace {

// Each command turns its arguments into a struct and hands it to an operation through serve, where
// a failed step returns its error at once. The two reads need a settled session and load the
// stored record, answering either all of it or the names of its missing details. The save needs
// the settings permission, tidies and checks the new record, then writes it together with an audit
// entry under the database lock.
struct TokenArgs {
  std::string token;
};

ArgResult<TokenArgs> read_token(const Args& a) {
  RV_ASSIGN(auto token, a.get("token", app::wire::read_text));
  return TokenArgs{std::move(token)};
}

struct SaveSettingsArgs {
  std::string token;
  app::ShopSettings settings;
};

}  // namespace

void get_settings(Call&& call) {
  serve(call, read_token, [](app::AppState& app, TokenArgs in) -> app::AppResult<JsonText> {
    RV_TRY(app::require_settled_session(app, in.token));
    RV_ASSIGN(auto settings, app::load_settings(app));
    return JsonText{app::shop_settings_json(settings)};
  });
}

void billing_missing(Call&& call) {
  serve(call, read_token, [](app::AppState& app, TokenArgs in) -> app::AppResult<nlohmann::json> {
    RV_TRY(app::require_settled_session(app, in.token));
    RV_ASSIGN(auto settings, app::load_settings(app));
    return nlohmann::json(app::missing_shop_details(settings));
  });
}

// Replaces the whole record and answers it as stored, so the caller sees the tidied values.
void save_settings(Call&& call) {
  serve(
      call,
      [](const Args& a) -> ArgResult<SaveSettingsArgs> {
        RV_ASSIGN(auto token, a.get("token", app::wire::read_text));
        RV_ASSIGN(auto settings, a.get("settings", app::deserialize_shop_settings));
        return SaveSettingsArgs{std::move(token), std::move(settings)};
      },
      [](app::AppState& app, SaveSettingsArgs in) -> app::AppResult<JsonText> {
        RV_ASSIGN(auto actor, app::require_permission(app, in.token, app::Permission::SettingsManage));
        app::ShopSettings settings = std::move(in.settings);
        // Tidying comes before validation, so the values checked are exactly the values written.
        settings.gstin = app::tidy_gstin(settings.gstin);
        settings.upi_vpa = std::string(rv::domain::trim_unicode(settings.upi_vpa));
        RV_TRY(app::validate_shop_settings(settings));
        {
          RV_ASSIGN(auto db, app::lock_db(app));
          // The settings and their audit entry share one transaction. An error in either returns
          // before commit, so neither is kept without the other.
          auto written = [&]() -> storage::StorageResult<void> {
            RV_ASSIGN(auto transaction, storage::Transaction::begin(*db));
            RV_TRY(app::save_shop_settings(*db, settings));
            RV_TRY(storage::append_audit(*db, actor.user_id, "settings.update", std::nullopt,
                                         nlohmann::json::object()));
            return transaction.commit();
          }();
          // Storage errors are mapped to application errors here, while the lock is still held;
          // the block's end releases it before the answer is built.
          if (!written) return std::unexpected(app::map_storage_error(written.error()));
        }
        return JsonText{app::shop_settings_json(settings)};
      });
}

}  // namespace rv::desktop::commands
