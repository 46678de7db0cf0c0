#pragma once
// The reports screen: the catalogue this user may run, one report's table, the report saved as
// a workbook or CSV file, and the GSTR-1 and GSTR-3B return files.
#include "app/reports/gst_returns.hpp"
#include "app/reports/report_commands.hpp"
#include "app/reports/report_files.hpp"
#include "desktop/frame/command_row.hpp"

namespace rv::desktop::commands {

inline constexpr CommandRow kReportCommands[] = {
    command<&app::report_catalog>("report_catalog", Guard::signed_in()),
    command<&app::run_report>("run_report", Guard::signed_in()),
    command<&app::export_report>("export_report", Guard::signed_in()),
    command<&app::gst_return_json>("gst_return_json", needs(Permission::ReportsFinance)),
};

}  // namespace rv::desktop::commands
