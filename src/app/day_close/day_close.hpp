#pragma once
// The day close: the counter figures of a business date, the preview the screen counts the
// drawer against, and the close itself (opening cash, counted cash, the float kept for the
// next day), stored as one day_closes row per date. Closing a date again rewrites its row; the
// audit log keeps the earlier figures.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "storage/day_close/day_close_records.hpp"

namespace rv::app {

// The most one typed amount of the close may be (₹10 crore).
inline constexpr domain::Paise kMaxCloseAmount = 10'000'000'000;
// How many closes the list shows.
inline constexpr std::int64_t kDayCloseListLimit = 90;

struct CloseDate {
  std::string date;  // "%Y-%m-%d"
  bool is_today = false;
};

// No date or '' is today; otherwise the trimmed text as "%Y-%m-%d" (Validation "Date is not
// a valid date"), no later than today (Validation "That day hasn't come yet").
AppResult<CloseDate> resolve_close_date(const std::optional<std::string>& date, const std::string& today);

struct DayClosePreview {
  std::string date;
  bool is_today = false;
  storage::DayTotals day;
  domain::Paise opening_cash = 0;
  std::string opening_from;  // the close whose cash opened the day; '' when none
  domain::Paise expected_cash = 0;
  std::optional<storage::DayClose> closed;
};

struct DayClosePreviewArgs {
  std::optional<std::string> date;
};

// day_close_preview (guard day_close): the date's figures and close under one hold of the
// lock; the opening cash is the close's own, else the kept cash of the latest earlier close,
// else 0. Writes nothing.
AppResult<DayClosePreview> day_close_preview(AppState& app, const Actor& actor, const DayClosePreviewArgs& args);

struct CloseDayInput {
  std::string date;  // '' is today
  domain::Paise opening_cash = 0;
  domain::Paise counted_cash = 0;
  domain::Paise kept_cash = 0;
  std::string note;
  domain::Paise expected_net = 0;       // the cash_net the user saw
  std::optional<std::int64_t> version;  // the existing close's, to close again
};

struct CloseDayArgs {
  CloseDayInput input;
};

// close_day (guard day_close). Refused before the lock, in order: the date; each amount
// outside 0..₹10 crore ("Opening cash / Cash counted / Cash kept in the drawer doesn't look
// right"); kept above counted ("You can't keep more than you counted"); the note over 300.
// Under one hold of the lock: the day's cash_net against expected_net (Conflict "A bill or
// payment came in while you were counting — check the figures again"); a difference without a
// note of 3 or more characters ("The drawer is short by ₹1.50 — say why in the note"); then
// the row written with "day.close", or rewritten at the given version with "day.reclose"
// (Conflict without the current version), and read back.
AppResult<storage::DayClose> close_day(AppState& app, const Actor& actor, const CloseDayArgs& args);

// list_day_closes (the sales view): the 90 latest closes, newest date first.
AppResult<std::vector<storage::DayClose>> list_day_closes(AppState& app, const Actor& actor);

// sales_today (the sales view): today's counter figures.
AppResult<storage::DayTotals> sales_today(AppState& app, const Actor& actor);

}  // namespace rv::app

namespace rv::app::wire {
template <> const RecordSpec<storage::DayTotals>& WireRecord<storage::DayTotals>::layout();
template <> const RecordSpec<storage::DayClose>& WireRecord<storage::DayClose>::layout();
template <> const RecordSpec<DayClosePreview>& WireRecord<DayClosePreview>::layout();
template <> const RecordSpec<DayClosePreviewArgs>& WireRecord<DayClosePreviewArgs>::layout();
template <> const RecordSpec<CloseDayInput>& WireRecord<CloseDayInput>::layout();
template <> const RecordSpec<CloseDayArgs>& WireRecord<CloseDayArgs>::layout();
}  // namespace rv::app::wire
