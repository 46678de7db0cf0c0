#pragma once
// The one way into the reports: the key, the user's right to it, the shop's registration and
// the parameters are checked, then the report is built under the database lock and handed
// back with its title and subtitle. Nothing is written.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "app/reports/report_table.hpp"
#include "app/settings/shop_settings.hpp"
#include "app/wire/reader.hpp"
#include "domain/dates.hpp"
#include "storage/identity.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

struct ReportParams {
  std::string from;  // "%Y-%m-%d", or "" when not given
  std::string to;
  std::optional<storage::RowId> medicine_id;
  std::uint32_t days = 0;
};

// The longest range: `to` at most this many days after `from`.
inline constexpr std::int64_t kMaxReportRangeDays = 1098;
inline constexpr std::uint32_t kMaxReportDays = 730;

// The whole text as a real "%Y-%m-%d" date, or Validation "{label} is not a valid date".
AppResult<domain::Date> parse_report_date(std::string_view text, std::string_view label);

// Builds the report of `key` on the locked connection (the parameters already checked).
// Validation "Unknown report" for a key it does not know.
AppResult<ReportResult> build_report(storage::Db& db, std::string_view key, const ReportParams& params,
                                     const ShopSettings& settings, const Actor& actor, const std::string& today);

// In order: the key ("Unknown report"), the user's right (Forbidden), the shop's registration
// (gst_mode_refusal), the range ("Choose the date range", "{} is not a valid date", "From date
// is after the To date", "Choose at most three years at a time"), the medicine ("Choose a
// medicine"), the days ("Enter a number of days from 1 to 730"); a report without a range
// gets empty dates. Then build_report under the lock; the title is the catalogue's and an
// empty subtitle becomes "{from} to {to}", "As on {today}, {days} days" or "As on {today}".
AppResult<ReportResult> run_report_table(AppState& app, const Actor& actor, std::string_view key,
                                         const ReportParams& params);
// The same on a given business date, for tests.
AppResult<ReportResult> run_report_table_on(AppState& app, const Actor& actor, std::string_view key,
                                            const ReportParams& params, const std::string& today);

}  // namespace rv::app

namespace rv::app::wire {
template <> const RecordSpec<ReportParams>& WireRecord<ReportParams>::layout();
}  // namespace rv::app::wire
