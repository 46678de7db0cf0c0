#pragma once
// Closing time: the day's figures, the close of the drawer and the list of past closes. The
// backup offered after a close is backup_after_close in backup_commands.hpp.
#include "app/day_close/day_close.hpp"
#include "desktop/frame/command_row.hpp"

namespace rv::desktop::commands {

inline constexpr CommandRow kDayCloseCommands[] = {
    command<&app::day_close_preview>("day_close_preview", needs(Permission::DayClose)),
    command<&app::close_day>("close_day", needs(Permission::DayClose)),
    command<&app::list_day_closes>("list_day_closes", Guard::sales_view()),
    command<&app::sales_today>("sales_today", Guard::sales_view()),
};

}  // namespace rv::desktop::commands
