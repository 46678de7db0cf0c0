// The commands the front end calls before anyone signs in: whether start-up failed, and
// whether the shop still has to be set up.
#include <nlohmann/json.hpp>

#include "app/auth/user_store.hpp"
#include "app/frame/guards.hpp"
#include "desktop/frame/command_handler.hpp"

namespace rv::desktop::commands {

// null after a successful start, else the boot error's object, as a value. Never logs.
void boot_error(Call&& call) {
  auto boot = boot_state_for_command();
  if (!boot) return answer_app_error(call, app::AppError::internal("start-up has not run"));
  if (boot->boot_result) return answer_null(call);
  answer_json_text(call, app::serialize_app_error(boot->boot_result.error()));
}

void boot_status(Call&& call) {
  serve(call, no_args, [](app::AppState& app, NoArgs) -> app::AppResult<nlohmann::ordered_json> {
    std::int64_t users = 0;
    {
      auto db = app::lock_db(app);
      if (!db) return std::unexpected(std::move(db.error()));
      auto counted = app::count_users(**db);
      if (!counted) return std::unexpected(app::map_storage_error(counted.error()));
      users = *counted;
    }
    auto settings = app::load_settings(app);
    if (!settings) return std::unexpected(std::move(settings.error()));
    nlohmann::ordered_json status;
    status["needs_setup"] = users == 0;
    status["shop_name"] = settings->shop_name;
    status["app_version"] = app.app_version;
    return status;
  });
}

}  // namespace rv::desktop::commands
