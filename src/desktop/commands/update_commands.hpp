#pragma once
// Updates: a signed update file checked and its installer set aside; later that installer,
// and only while it is unchanged, opened in the desktop's installer application, after which
// the program ends (taking its exit backup on the way out).
#include <fmt/format.h>

#include "app/update/update_prep.hpp"
#include "desktop/frame/command_row.hpp"
#include "desktop/shell/links.hpp"
#include "desktop/shell/relaunch.hpp"

namespace rv::desktop::commands {

inline app::AppResult<void> run_installer(app::AppState& app, const app::Actor& actor,
                                          const app::RunInstallerArgs& in) {
  auto installer = app::installer_to_run(app, actor, in);
  if (!installer) return std::unexpected(installer.error());
  if (auto opened = open_local_file(*installer); !opened) {
    return std::unexpected(app::AppError::internal(fmt::format("Could not open the installer: {}", opened.error())));
  }
  request_quit();
  return {};
}

inline constexpr CommandRow kUpdateCommands[] = {
    command<&app::prepare_update>("prepare_update", needs(Permission::SettingsManage)),
    command<&run_installer>("run_installer", needs(Permission::SettingsManage)),
};

}  // namespace rv::desktop::commands
