#pragma once
// The settings screen's support and data commands: the installation's health, a support file,
// and the owner's all-data export.
#include "app/export/data_export.hpp"
#include "app/support/support_facts.hpp"
#include "desktop/frame/command_row.hpp"

namespace rv::desktop::commands {

inline constexpr CommandRow kSupportCommands[] = {
    command<&app::support_check>("support_check", needs(Permission::SettingsManage)),
    command<&app::support_bundle>("support_bundle", needs(Permission::SettingsManage)),
    command<&app::export_all_data>("export_all_data", needs(Permission::BackupManage)),
};

}  // namespace rv::desktop::commands
