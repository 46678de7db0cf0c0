#pragma once
// The reports screen: the catalogue this user may run and one report's table.
#include "app/reports/report_commands.hpp"
#include "desktop/frame/command_row.hpp"

namespace rv::desktop::commands {

inline constexpr CommandRow kReportCommands[] = {
    command<&app::report_catalog>("report_catalog", Guard::signed_in()),
    command<&app::run_report>("run_report", Guard::signed_in()),
};

}  // namespace rv::desktop::commands
