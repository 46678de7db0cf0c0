/*
 * Turns a report key and the caller's raw parameters into a finished table, stopping at the first
 * check that fails. The checks go from the key through the user's role and the shop's registration
 * to the parameters, and the connection for the report is taken only after they pass. build_report
 * then fills the table, and the key, title and, where needed, subtitle are set on its result. One
 * `today` text serves both the builder and the subtitle, so the two cannot disagree around
 * midnight.
 */
#include "app/reports/report_runner.hpp"

#include <fmt/format.h>

#include "app/base/read_connection.hpp"
#include "app/reports/report_catalogue.hpp"

namespace rv::app {
namespace {

// The range checks of a report that needs one.
AppResult<void> check_range(const ReportParams& params) {
  // Both dates are tested for emptiness before either is parsed, so a malformed From date with an
  // empty To date asks for the range.
  if (params.from.empty() || params.to.empty()) return std::unexpected(validation_error("Choose the date range"));
  auto from = parse_report_date(params.from, "From date");
  if (!from) return std::unexpected(std::move(from).error());
  auto to = parse_report_date(params.to, "To date");
  if (!to) return std::unexpected(std::move(to).error());
  if (*from > *to) return std::unexpected(validation_error("From date is after the To date"));
  // The limit is on the distance between the dates, so equal dates give 0 and pass. From
  // 2024-04-01, 2027-04-04 is 1098 days away and accepted, and 2027-04-05 is refused.
  if (domain::days_apart(*to, *from) > kMaxReportRangeDays) {
    return std::unexpected(validation_error("Choose at most three years at a time"));
  }
  return {};
}

std::string default_subtitle(const CatalogueEntry& entry, const ReportParams& params, const std::string& today) {
  // The range is tested first, so a report that needs both a range and days would show its range.
  if (entry.needs_kind(kNeedsRange)) return fmt::format("{} to {}", params.from, params.to);
  if (entry.needs_kind(kNeedsDays)) return fmt::format("As on {}, {} days", today, params.days);
  return fmt::format("As on {}", today);
}

}  // namespace

AppResult<domain::Date> parse_report_date(std::string_view text, std::string_view label) {
  auto date = domain::parse_date(text);
  if (!date) return std::unexpected(validation_error(fmt::format("{} is not a valid date", label)));
  return *date;
}

AppResult<ReportResult> run_report_table(AppState& app, const Actor& actor, std::string_view key,
                                         const ReportParams& params) {
  return run_report_table_on(app, actor, key, params,
                             domain::today_text());
}

AppResult<ReportResult> run_report_table_on(AppState& app, const Actor& actor, std::string_view key,
                                            const ReportParams& params, const std::string& today) {
  const CatalogueEntry* entry = find_report(key);
  if (!entry) return std::unexpected(validation_error("Unknown report"));
  if (!report_visible_for_role(actor, key)) {
    return std::unexpected(AppError::forbidden("You don't have permission to do this"));
  }
  auto settings = load_settings(app);
  if (!settings) return std::unexpected(std::move(settings).error());
  if (!report_allowed_for_gst_mode(key, settings->gst_mode)) {
    return std::unexpected(validation_error(std::string(gst_mode_refusal(settings->gst_mode))));
  }
  // A copy, because the dates may be cleared below and the caller's parameters are const.
  ReportParams run = params;
  if (entry->needs_kind(kNeedsRange)) {
    if (auto range = check_range(run); !range) return std::unexpected(std::move(range).error());
  } else {
    // Dates sent along with a report that takes none are dropped unread, so even "x" and "y" cause
    // no refusal and never reach the builder.
    run.from.clear();
    run.to.clear();
  }
  if (entry->needs_kind(kNeedsMedicine) && !run.medicine_id) {
    return std::unexpected(validation_error("Choose a medicine"));
  }
  // `days` is unsigned and defaults to 0, so the lower bound also catches a request that left it
  // out.
  if (entry->needs_kind(kNeedsDays) && (run.days < 1 || run.days > kMaxReportDays)) {
    return std::unexpected(validation_error("Enter a number of days from 1 to 730"));
  }
  auto db = read_db(app);
  if (!db) return std::unexpected(std::move(db).error());
  auto built = build_report(**db, key, run, *settings, actor, today);
  // The read is ended before the result is looked at, so a failed build gives the connection back
  // too. `db` has been moved from and must not be used after this.
  end_read(std::move(*db));
  if (!built) return std::unexpected(std::move(built).error());
  built->key = std::string(key);
  built->title = std::string(entry->title);
  // A builder's own subtitle is kept, as with the stock ledger, which names the medicine in it.
  if (built->subtitle.empty()) built->subtitle = default_subtitle(*entry, run, today);
  return std::move(*built);
}

}  // namespace rv::app

namespace rv::app::wire {

template <>
const RecordSpec<ReportParams>& WireRecord<ReportParams>::layout() {
  using P = ReportParams;
  // Built once on the first call and then shared by reference. Parameters may also arrive as a
  // JSON array, so the order of the fields is part of the format. A field left out takes its
  // default, but a null `from` is refused.
  static const RecordSpec<P> s{"ReportParams",
                               {field<Text>("from", Presence::Defaulted, &P::from),
                                field<Text>("to", Presence::Defaulted, &P::to),
                                field<Opt<Id>>("medicine_id", Presence::Defaulted, &P::medicine_id),
                                field<U32>("days", Presence::Defaulted, &P::days)}};
  return s;
}

}  // namespace rv::app::wire
