#pragma once
// A report saved where the user chose: an XLSX workbook or a CSV file by the path's
// extension, laid out from the report table, written through a unique hidden temporary file
// in the same folder and audited as "reports.export".
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "app/reports/report_runner.hpp"
#include "app/reports/report_table.hpp"
#include "app/wire/reader.hpp"

namespace rv::app {

// Positions of the exported columns: all but a first `id` column with an empty label and any
// `style` column.
std::vector<std::size_t> export_columns(const std::vector<ReportColumn>& columns);
// An apostrophe before a text that a spreadsheet would read as a formula: one beginning with
// "=", "+", "-", "@", a TAB or a CR.
std::string guard_formula_text(std::string_view text);
// The fields joined by "," and ended by CR LF; a field holding ",", '"', CR or LF is quoted.
std::string csv_quote(const std::vector<std::string>& fields);

// The CSV file (byte-order mark, headings, rows, totals) of a report.
std::string report_csv(const ReportResult& report);
// The XLSX workbook of a report under the shop's name; Validation "Could not make the Excel
// file: {}" when the workbook writer fails.
AppResult<std::vector<std::uint8_t>> report_xlsx(const ReportResult& report, std::string_view shop_name);

// refuse_private_target, then write_file_atomically (Validation "Could not save the file: {}").
AppResult<void> save_file_atomically(AppState& app, const std::string& path, std::span<const std::uint8_t> bytes);

// One audit entry of a written file, in a transaction of its own, under the caller's lock.
storage::StorageResult<void> audit_file_export(storage::Db& db, const Actor& actor, std::string_view action,
                                               const nlohmann::json& detail);

struct ExportReportArgs {
  std::string key;
  ReportParams params;
  std::string path;
};

// export_report: "Save as an .xlsx or .csv file" for another extension; then the report as
// run_report gives it, the file, and the audit entry {excel, report, rows, title}.
AppResult<void> export_report(AppState& app, const Actor& actor, const ExportReportArgs& args);

}  // namespace rv::app

namespace rv::app::wire {
// key, params, path (all required).
template <> const RecordSpec<ExportReportArgs>& WireRecord<ExportReportArgs>::layout();
}  // namespace rv::app::wire
