/*
 * Connects the reports screen to the catalogue and the runner: report_catalog filters the list by
 * the actor's roles and the shop's GST mode, while run_report passes its arguments straight on.
 */
#include "app/reports/report_commands.hpp"

namespace rv::app {

AppResult<std::vector<ReportInfo>> report_catalog(AppState& app, const Actor& actor) {
  // Without settings there is no GST mode to filter by, so a failed load fails the call.
  auto settings = load_settings(app);
  if (!settings) return std::unexpected(std::move(settings).error());
  return list_visible_reports(actor, settings->gst_mode);
}

AppResult<ReportResult> run_report(AppState& app, const Actor& actor, const RunReportArgs& args) {
  return run_report_table(app, actor, args.key, args.params);
}

}  // namespace rv::app

namespace rv::app::wire {

template <>
const RecordSpec<RunReportArgs>& WireRecord<RunReportArgs>::layout() {
  static const RecordSpec<RunReportArgs> s{
      "RunReportArgs",
      {field<Text>("key", Presence::Required, &RunReportArgs::key),
       field<Rec<ReportParams>>("params", Presence::Required, &RunReportArgs::params)}};
  return s;
}

}  // namespace rv::app::wire
