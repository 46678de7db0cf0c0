#pragma once
// The operations behind the reports screen's commands. The row's guard checks the session;
// every right, parameter and registration check lies in the runner.
#include <string>
#include <vector>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "app/reports/report_catalogue.hpp"
#include "app/reports/report_runner.hpp"
#include "app/reports/report_table.hpp"
#include "app/wire/reader.hpp"

namespace rv::app {

// report_catalog: the reports this user may run in this shop, in catalogue order.
AppResult<std::vector<ReportInfo>> report_catalog(AppState& app, const Actor& actor);

struct RunReportArgs {
  std::string key;
  ReportParams params;
};

// run_report: run_report_table.
AppResult<ReportResult> run_report(AppState& app, const Actor& actor, const RunReportArgs& args);

}  // namespace rv::app

namespace rv::app::wire {
// key, params (both required).
template <> const RecordSpec<RunReportArgs>& WireRecord<RunReportArgs>::layout();
}  // namespace rv::app::wire
