#pragma once
// The settings commands' operations: read the record, list the statutory details still
// blank, and save a whole new record.
#include <string>
#include <vector>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "app/settings/shop_settings.hpp"

namespace rv::app {

// The stored record (the row's guard: a settled session).
AppResult<ShopSettings> get_settings(AppState& app, const Actor& actor);
// missing_shop_details of the stored record.
AppResult<std::vector<std::string>> billing_missing(AppState& app, const Actor& actor);

struct SaveSettingsArgs {
  ShopSettings settings;
};
// The GSTIN tidied and the UPI id trimmed, then validate_shop_settings; one transaction saves
// the record with the audit entry "settings.update". Answers the record as saved.
AppResult<ShopSettings> save_settings(AppState& app, const Actor& actor, const SaveSettingsArgs& args);

}  // namespace rv::app

namespace rv::app::wire {
template <> const RecordSpec<SaveSettingsArgs>& WireRecord<SaveSettingsArgs>::layout();
}  // namespace rv::app::wire
