/*
 * Adds up a day's takings, compares them with the cash counted in the drawer and saves the result
 * as that day's close. The preview gives the screen its figures through a read connection.
 * close_day then recomputes them under the database lock and refuses if the net cash has moved
 * since the user saw it. The cash kept at one close becomes the suggested opening cash of the
 * next, and closing a day again rewrites its row under a version check. The record layouts at the
 * end define how these types are named on the wire.
 */
#include "app/day_close/day_close.hpp"

#include <fmt/format.h>

#include "app/base/mapped.hpp"
#include "app/base/read_connection.hpp"
#include "app/base/text_input.hpp"
#include "app/base/transaction.hpp"
#include "domain/dates.hpp"
#include "domain/try.hpp"
#include "domain/unicode.hpp"
#include "storage/day_close/day_close_store.hpp"
#include "storage/rows.hpp"

namespace rv::app {
namespace {

AppResult<void> check_amount(domain::Paise amount, std::string_view label) {
  // Zero is allowed, as for an empty drawer, and so is kMaxCloseAmount itself. The label goes into
  // the message so the user can tell which of the three amounts was refused.
  if (amount < 0 || amount > kMaxCloseAmount) return std::unexpected(validation_error(fmt::format("{} doesn't look right", label)));
  return {};
}

// The re-close entry keeps what it replaced.
nlohmann::json reclose_detail(nlohmann::json detail, const storage::DayClose& was) {
  // The old figures are added beside the new ones under "was_" keys. They have to come from the
  // record read before the rewrite, since the row itself then holds the new values.
  detail["was_counted"] = was.counted_cash;
  detail["was_variance"] = was.variance;
  detail["was_by"] = was.closed_by;
  return detail;
}

// Saves the figures as a new row or over the existing one, each with its own audit action, and
// returns the row's id. The caller must have looked up existing under the same lock, because that
// lookup decides which of the two happens.
AppResult<storage::RowId> write_day_close_row(storage::Db& db, const std::optional<storage::DayClose>& existing,
                                              const Actor& actor, const storage::DayCloseFigures& figures,
                                              nlohmann::json detail, const CloseDayInput& input, const std::string& date) {
  if (!existing) {
    // The id is made before the transaction because the audit note and the row must both carry it.
    const storage::RowId id = storage::new_row_id();
    return in_transaction(db,
                          AuditNote(actor.user_id, "day.close",
                                    storage::AuditEntity{std::string(storage::kDayClosesTable), id}, std::move(detail)),
                          [&](storage::Db& tx) -> storage::StorageResult<storage::RowId> {
                            RV_TRY(storage::insert_day_close(tx, actor.identity, id, date, figures));
                            return id;
                          });
  }
  // A day that is already closed can be rewritten only by a caller who names the version it saw.
  // Without one the caller took the day to be open, so this is reported as a conflict and the
  // earlier close stays as it is.
  if (!input.version) return std::unexpected(map_storage_error(storage::StorageError::conflict()));
  return in_transaction(db,
                        AuditNote(actor.user_id, "day.reclose",
                                  storage::AuditEntity{std::string(storage::kDayClosesTable), existing->id},
                                  reclose_detail(std::move(detail), *existing)),
                        [&](storage::Db& tx) -> storage::StorageResult<storage::RowId> {
                          // The caller's version is passed on, not the one just read, so that the
                          // store can compare what the user saw with what is saved. The row keeps
                          // its id.
                          RV_TRY(storage::rewrite_day_close(tx, actor.identity, existing->id, *input.version, figures));
                          return existing->id;
                        });
}

}  // namespace

// Turns the requested date into the stored form and notes whether it is today. A missing or empty
// date means today, and a future date is refused. The caller passes today in, so both the
// comparison and the default use the same reading of the clock.
AppResult<CloseDate> resolve_close_date(const std::optional<std::string>& date, const std::string& today) {
  if (!date || date->empty()) return CloseDate{today, true};
  auto parsed = domain::parse_date(domain::trim_unicode(*date));
  if (!parsed) return std::unexpected(validation_error("Date is not a valid date"));
  std::string text = domain::format_date(*parsed);
  // Comparing text works because year, month and day stand in that order with fixed widths:
  // "2024-10-01" sorts after "2024-09-30".
  if (text > today) return std::unexpected(validation_error("That day hasn't come yet"));
  const bool is_today = text == today;
  return CloseDate{std::move(text), is_today};
}

AppResult<DayClosePreview> day_close_preview(AppState& app, const Actor&, const DayClosePreviewArgs& args) {
  RV_ASSIGN(CloseDate day, resolve_close_date(args.date, domain::today_text()));
  RV_ASSIGN(ReadGuard db, read_db(app));
  // The reads sit in a lambda so that a failure in one of them still passes through end_read below
  // before it is returned.
  auto preview = [&]() -> AppResult<DayClosePreview> {
    DayClosePreview p{day.date, day.is_today, {}, 0, "", 0, std::nullopt};
    RV_ASSIGN(p.day, read_or_map(storage::compute_day_totals(*db, day.date)));
    RV_ASSIGN(p.closed, read_or_map(storage::find_day_close(*db, day.date)));
    // A closed day shows the opening cash it was closed with and names itself as the source. An
    // open day takes the cash kept at the previous close, whatever its date, so days without a
    // close are skipped over. With no earlier close the opening stays 0 and its source empty.
    if (p.closed) {
      p.opening_cash = p.closed->opening_cash;
      p.opening_from = p.closed->close_date;
    } else {
      RV_ASSIGN(auto previous, read_or_map(storage::find_previous_day_close(*db, day.date)));
      if (previous) {
        p.opening_cash = previous->kept_cash;
        p.opening_from = previous->close_date;
      }
    }
    // Expected cash is worked out from the current totals even for a closed day, so it can differ
    // from the figure saved in the close. With 50000 paise at opening and a net of 120000 it is
    // 170000.
    RV_ASSIGN(p.expected_cash, checked(domain::add_paise(p.day.cash_net, p.opening_cash)));
    return p;
  }();
  end_read(std::move(db));
  return preview;
}

// Checks the input before taking the lock, then does the rest under one hold of it: recompute the
// totals, compare, save and read back. The order matters, since the variance and the saved row
// must rest on the same totals that were compared with the user's.
AppResult<storage::DayClose> close_day(AppState& app, const Actor& actor, const CloseDayArgs& args) {
  const CloseDayInput& in = args.input;
  RV_ASSIGN(CloseDate day, resolve_close_date(in.date, domain::today_text()));
  RV_TRY(check_amount(in.opening_cash, "Opening cash"));
  RV_TRY(check_amount(in.counted_cash, "Cash counted"));
  RV_TRY(check_amount(in.kept_cash, "Cash kept in the drawer"));
  if (in.kept_cash > in.counted_cash) return std::unexpected(validation_error("You can't keep more than you counted"));
  RV_ASSIGN(std::string note, clean_text_input(in.note, 300, "Note"));

  RV_ASSIGN(DbGuard db, lock_db(app));
  auto closed = [&]() -> AppResult<storage::DayClose> {
    storage::DayCloseFigures f;
    RV_ASSIGN(f.day, read_or_map(storage::compute_day_totals(*db, day.date)));
    // expected_net is the net cash the user was shown. Only that figure is compared, so a change
    // that leaves the net cash the same does not stop the close, and the saved totals are the
    // fresh ones.
    if (f.day.cash_net != in.expected_net) {
      return std::unexpected(
          AppError::conflict("A bill or payment came in while you were counting — check the figures again"));
    }
    RV_ASSIGN(f.expected_cash, checked(domain::add_paise(f.day.cash_net, in.opening_cash)));
    // Positive means too much in the drawer, negative too little. If 170000 is expected and 168000
    // is counted, the variance is -2000 and the message says short by ₹20.00.
    RV_ASSIGN(f.variance, checked(domain::subtract_paise(in.counted_cash, f.expected_cash)));
    // The note is needed only when there is a difference. Its length is counted in code points,
    // not bytes, so a single character of a script with multi-byte letters does not pass as three.
    if (f.variance != 0 && domain::count_code_points(note) < 3) {
      // The size is found by making the variance negative and subtracting it from 0: 2000 becomes
      // -2000, and 0 - (-2000) is 2000. Going through the negative side avoids negating the
      // smallest 64-bit value, and the checked subtraction reports a result that does not fit.
      RV_ASSIGN(domain::Paise size, checked(domain::subtract_paise(0, f.variance < 0 ? f.variance : -f.variance)));
      return std::unexpected(validation_error(fmt::format("The drawer is {} by ₹{} — say why in the note",
                                                          f.variance > 0 ? "over" : "short", domain::format_money(size))));
    }
    // Read under the same lock as the write that follows, so the choice between a first close and
    // a re-close still holds when the row is written.
    RV_ASSIGN(auto existing, read_or_map(storage::find_day_close(*db, day.date)));
    f.opening_cash = in.opening_cash;
    f.counted_cash = in.counted_cash;
    f.kept_cash = in.kept_cash;
    f.note = note;
    f.closed_by = actor.user_id;
    f.closed_at = domain::now_ms();
    // The audit detail records the figures as they are saved, including the expected cash and
    // variance computed here and not sent by the user.
    nlohmann::json detail = {{"date", day.date},         {"opening", in.opening_cash}, {"expected", f.expected_cash},
                             {"counted", in.counted_cash}, {"variance", f.variance},     {"kept", in.kept_cash},
                             {"sales", f.day.total},      {"bills", f.day.bills}};
    RV_ASSIGN(storage::RowId id, write_day_close_row(*db, existing, actor, f, std::move(detail), in, day.date));
    // The row is read back so that the caller gets what the database now holds, including its
    // version, which a later re-close has to send. The id must match the one just written.
    RV_ASSIGN(auto saved, read_or_map(storage::find_day_close(*db, day.date)));
    if (!saved || saved->id != id) return std::unexpected(validation_error("The close was not saved"));
    return std::move(*saved);
  }();
  // Reached on success and on refusal alike, because the returns above leave only the lambda.
  unlock_db(std::move(db));
  return closed;
}

AppResult<std::vector<storage::DayClose>> list_day_closes(AppState& app, const Actor&) {
  RV_ASSIGN(ReadGuard db, read_db(app));
  // The result is held, not returned at once, so the read is ended first even when it failed.
  auto closes = read_or_map(storage::list_day_close_rows(*db, kDayCloseListLimit));
  end_read(std::move(db));
  return closes;
}

AppResult<storage::DayTotals> sales_today(AppState& app, const Actor&) {
  // The date is fixed before the connection is requested, so a wait that runs past midnight still
  // gives the day on which the call was made.
  const std::string today = domain::today_text();
  RV_ASSIGN(ReadGuard db, read_db(app));
  auto totals = read_or_map(storage::compute_day_totals(*db, today));
  end_read(std::move(db));
  return totals;
}

}  // namespace rv::app

namespace rv::app::wire {

// The layouts from here on pair each wire name with the member it is read from or written to. Each
// is a function-local static, built on the first call and shared by reference afterwards. Renaming
// a string changes the format for the other side, while renaming a member does not.
template <>
const RecordSpec<storage::DayTotals>& WireRecord<storage::DayTotals>::layout() {
  using T = storage::DayTotals;
  static const RecordSpec<T> s{"DayTotals",
                               {field<I64>("bills", kRequired, &T::bills),
                                field<I64>("total", kRequired, &T::total),
                                field<I64>("cash", kRequired, &T::cash),
                                field<I64>("upi", kRequired, &T::upi),
                                field<I64>("card", kRequired, &T::card),
                                field<I64>("credit", kRequired, &T::credit),
                                field<I64>("returns", kRequired, &T::returns),
                                field<I64>("refunded", kRequired, &T::refunded),
                                field<I64>("refunded_cash", kRequired, &T::refunded_cash),
                                field<I64>("returned_to_khata", kRequired, &T::returned_to_khata),
                                field<I64>("collected", kRequired, &T::collected),
                                field<I64>("collected_cash", kRequired, &T::collected_cash),
                                field<I64>("paid_out_cash", kRequired, &T::paid_out_cash),
                                field<I64>("cash_net", kRequired, &T::cash_net)}};
  return s;
}

// Some names differ from those of the day's totals for similar figures: "sales_total" here against
// "total" there, and "credit_given" against "credit". Code that reads both records cannot share
// one set of keys.
template <>
const RecordSpec<storage::DayClose>& WireRecord<storage::DayClose>::layout() {
  using D = storage::DayClose;
  static const RecordSpec<D> s{"DayClose",
                               {field<Id>("id", kRequired, &D::id),
                                field<I64>("version", kRequired, &D::version),
                                field<Text>("close_date", kRequired, &D::close_date),
                                field<I64>("opening_cash", kRequired, &D::opening_cash),
                                field<I64>("bills", kRequired, &D::bills),
                                field<I64>("sales_total", kRequired, &D::sales_total),
                                field<I64>("cash", kRequired, &D::cash),
                                field<I64>("upi", kRequired, &D::upi),
                                field<I64>("card", kRequired, &D::card),
                                field<I64>("credit_given", kRequired, &D::credit_given),
                                field<I64>("collected", kRequired, &D::collected),
                                field<I64>("collected_cash", kRequired, &D::collected_cash),
                                field<I64>("refunded", kRequired, &D::refunded),
                                field<I64>("refunded_cash", kRequired, &D::refunded_cash),
                                field<I64>("paid_out_cash", kRequired, &D::paid_out_cash),
                                field<I64>("expected_cash", kRequired, &D::expected_cash),
                                field<I64>("counted_cash", kRequired, &D::counted_cash),
                                field<I64>("variance", kRequired, &D::variance),
                                field<I64>("kept_cash", kRequired, &D::kept_cash),
                                field<Text>("note", kRequired, &D::note),
                                field<Text>("closed_by", kRequired, &D::closed_by),
                                field<I64>("closed_at", kRequired, &D::closed_at),
                                field<Flag>("reclosed", kRequired, &D::reclosed)}};
  return s;
}

// The totals and the saved close are nested as records of their own under "day" and "closed"; the
// latter is unset for a day that is still open.
template <>
const RecordSpec<DayClosePreview>& WireRecord<DayClosePreview>::layout() {
  using P = DayClosePreview;
  static const RecordSpec<P> s{"DayClosePreview",
                               {answer("date", &P::date), answer("is_today", &P::is_today), answer("day", &P::day),
                                answer("opening_cash", &P::opening_cash), answer("opening_from", &P::opening_from),
                                answer("expected_cash", &P::expected_cash), answer("closed", &P::closed)}};
  return s;
}

template <>
const RecordSpec<DayClosePreviewArgs>& WireRecord<DayClosePreviewArgs>::layout() {
  // The date may be left out, which resolve_close_date treats like an empty one: the preview is
  // then for today.
  static const RecordSpec<DayClosePreviewArgs> s{
      "DayClosePreviewArgs", {field<Opt<Text>>("date", Presence::Optional, &DayClosePreviewArgs::date)}};
  return s;
}

template <>
const RecordSpec<CloseDayInput>& WireRecord<CloseDayInput>::layout() {
  using C = CloseDayInput;
  // The date key is required here, unlike in the preview's arguments, though an empty text still
  // stands for today. The version is the one amount-like field that may be missing: a first close
  // has none, and a re-close is refused without it.
  static const RecordSpec<C> s{"CloseDayInput",
                               {field<Text>("date", kRequired, &C::date),
                                field<I64>("opening_cash", kRequired, &C::opening_cash),
                                field<I64>("counted_cash", kRequired, &C::counted_cash),
                                field<I64>("kept_cash", kRequired, &C::kept_cash),
                                field<Text>("note", kRequired, &C::note),
                                field<I64>("expected_net", kRequired, &C::expected_net),
                                field<Opt<I64>>("version", Presence::Defaulted, &C::version)}};
  return s;
}

template <>
const RecordSpec<CloseDayArgs>& WireRecord<CloseDayArgs>::layout() {
  // The fields sit one level down, under "input", and not at the top of the arguments.
  static const RecordSpec<CloseDayArgs> s{"CloseDayArgs",
                                          {field<Rec<CloseDayInput>>("input", kRequired, &CloseDayArgs::input)}};
  return s;
}

}  // namespace rv::app::wire
