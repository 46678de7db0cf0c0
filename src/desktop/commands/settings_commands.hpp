#pragma once
// The shop settings record: read it, list the statutory details still blank, save a whole
// new one.
#include "app/settings/settings_ops.hpp"
#include "desktop/frame/command_row.hpp"

namespace rv::desktop::commands {

inline constexpr CommandRow kSettingsCommands[] = {
    command<&app::get_settings>("get_settings", Guard::signed_in()),
    command<&app::save_settings>("save_settings", needs(Permission::SettingsManage)),
    command<&app::billing_missing>("billing_missing", Guard::signed_in()),
};

}  // namespace rv::desktop::commands
