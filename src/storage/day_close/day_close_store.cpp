/*
 * Adds up the counter figures of one business date and keeps the day_closes rows that store such
 * figures. compute_day_totals queries sales, their payments, returns, khata payments and the
 * supplier ledger in turn, fills one DayTotals and derives the net cash last, from the sums
 * already read. A first close and a rewrite both take their columns from figure_columns, so they
 * store the same set of figures. The readers of closes share one layout and one FROM clause,
 * differ in their date condition and order, and leave out soft-deleted rows.
 */
#include "storage/day_close/day_close_store.hpp"

#include <fmt/format.h>

#include "domain/try.hpp"
#include "storage/row_layout.hpp"
#include "storage/row_reads.hpp"
#include "storage/rows.hpp"

namespace rv::storage {

// The rows read here; a namespace of their own keeps the short kind names out of the file.
namespace day_close_rows {
using namespace row;

// Over day_closes d and the user who closed it (u).
constexpr auto kDayClose = row_layout(
    col<Id>("d.id", &DayClose::id),
    col<I64>("d.version", &DayClose::version),
    col<Text>("d.close_date", &DayClose::close_date),
    col<I64>("d.opening_cash", &DayClose::opening_cash),
    col<I64>("d.bills", &DayClose::bills),
    col<I64>("d.sales_total", &DayClose::sales_total),
    col<I64>("d.cash", &DayClose::cash),
    col<I64>("d.upi", &DayClose::upi),
    col<I64>("d.card", &DayClose::card),
    col<I64>("d.credit_given", &DayClose::credit_given),
    col<I64>("d.collected", &DayClose::collected),
    col<I64>("d.collected_cash", &DayClose::collected_cash),
    col<I64>("d.refunded", &DayClose::refunded),
    col<I64>("d.refunded_cash", &DayClose::refunded_cash),
    col<I64>("d.paid_out_cash", &DayClose::paid_out_cash),
    col<I64>("d.expected_cash", &DayClose::expected_cash),
    col<I64>("d.counted_cash", &DayClose::counted_cash),
    col<I64>("d.variance", &DayClose::variance),
    col<I64>("d.kept_cash", &DayClose::kept_cash),
    col<Text>("d.note", &DayClose::note),
    col<Text>("coalesce(u.display_name, '')", &DayClose::closed_by),
    col<I64>("d.closed_at", &DayClose::closed_at),
    col<Bool>("d.reclosed", &DayClose::reclosed));

// The day's figures come from four sources; each layout fills its own part of the totals.
// Over sales.
constexpr auto kDaySales = row_layout(
    col<I64>("count(*)", &DayTotals::bills),
    col<I64>("coalesce(sum(grand_total), 0)", &DayTotals::total));

// Over sale_returns.
constexpr auto kDayReturns = row_layout(
    col<I64>("count(*)", &DayTotals::returns),
    col<I64>("coalesce(sum(refunded), 0)", &DayTotals::refunded),
    col<I64>("coalesce(sum(CASE WHEN refund_mode = 'cash' THEN refunded END), 0)", &DayTotals::refunded_cash),
    col<I64>("coalesce(sum(to_khata), 0)", &DayTotals::returned_to_khata));

// Over khata payments, stored negative.
constexpr auto kDayCollected = row_layout(
    col<I64>("coalesce(-sum(amount), 0)", &DayTotals::collected),
    col<I64>("coalesce(-sum(CASE WHEN mode = 'cash' THEN amount END), 0)", &DayTotals::collected_cash));

// One payment mode's sum over the day's posted bills.
struct ModeSum {
  // Kept as the stored text and compared in compute_day_totals, not parsed to an enum.
  std::string mode;
  // The sum needs no coalesce in the layout below: GROUP BY yields a row only for a mode that has
  // payments.
  domain::Paise sum = 0;
};

// Over sale_payments p.
constexpr auto kModeSum = row_layout(
    col<Text>("p.mode", &ModeSum::mode),
    col<I64>("sum(p.amount)", &ModeSum::sum));

}  // namespace day_close_rows

namespace {

// The aliases d and u are the ones kDayClose names, so the two must change together. The LEFT JOIN
// keeps a close whose closer is no longer found in users.
constexpr std::string_view kDayCloseFrom = "FROM day_closes d LEFT JOIN users u ON u.id = d.closed_by";

// `sql` must select exactly the columns of kDayClose and take the date as its only parameter. The
// date is handed back as an empty optional when no close matches.
StorageResult<std::optional<DayClose>> one_close(Db& db, const std::string& sql, std::string_view date) {
  RV_ASSIGN(auto row, db.query_row(sql, date));
  if (!row) return std::optional<DayClose>{};
  RV_ASSIGN(DayClose close, row::read_row(day_close_rows::kDayClose, *row));
  return std::optional<DayClose>{std::move(close)};
}

// The date and the reclosed mark are left out because the two writers differ in them:
// insert_day_close adds the date, rewrite_day_close the mark. Expected cash and variance are
// stored as the caller worked them out; nothing here recomputes them from the day's totals.
Columns figure_columns(const DayCloseFigures& f) {
  const DayTotals& d = f.day;
  return {{"opening_cash", f.opening_cash},
          {"bills", d.bills},
          {"sales_total", d.total},
          {"cash", d.cash},
          {"upi", d.upi},
          {"card", d.card},
          {"credit_given", d.credit},
          {"collected", d.collected},
          {"collected_cash", d.collected_cash},
          {"refunded", d.refunded},
          {"refunded_cash", d.refunded_cash},
          {"paid_out_cash", d.paid_out_cash},
          {"expected_cash", f.expected_cash},
          {"counted_cash", f.counted_cash},
          {"variance", f.variance},
          {"kept_cash", f.kept_cash},
          {"note", f.note},
          {"closed_by", f.closed_by},
          {"closed_at", f.closed_at}};
}

}  // namespace

StorageResult<DayTotals> compute_day_totals(Db& db, std::string_view date) {
  DayTotals t;
  {
    // An aggregate without GROUP BY gives one row even when no bill matches, so the row is read
    // below without a test. The coalesce in the layout then turns the NULL sum of no bills into 0.
    static const std::string sql = fmt::format(
        "SELECT {} FROM sales WHERE bill_date = ?1 AND status = 'posted' AND deleted_at IS NULL",
        row::select_list(day_close_rows::kDaySales));
    RV_ASSIGN(auto row, db.query_row(sql, date));
    // read_row fills a whole DayTotals, of which only this layout's fields are meaningful. They
    // are copied one at a time, here and below, because assigning the whole would reset the
    // figures of the other sources to 0.
    RV_ASSIGN(const DayTotals sales, row::read_row(day_close_rows::kDaySales, *row));
    t.bills = sales.bills;
    t.total = sales.total;
  }
  {
    // Payments are dated by their bill and filtered on the same conditions as the bills above, so
    // both figures cover the same sales. A bill of 100000 paise paid 60000 in cash and 40000 on
    // credit adds 100000 to total, 60000 to cash and 40000 to credit.
    static const std::string sql = fmt::format(
        "SELECT {} FROM sale_payments p JOIN sales s ON s.id = p.sale_id "
        "WHERE s.bill_date = ?1 AND s.status = 'posted' AND s.deleted_at IS NULL "
        "AND p.deleted_at IS NULL GROUP BY p.mode",
        row::select_list(day_close_rows::kModeSum));
    RV_ASSIGN(Stmt stmt, db.prepare(sql));
    stmt.bind_all(date);
    RV_ASSIGN(const auto sums, collect_rows(stmt, row::row_reader(day_close_rows::kModeSum)));
    // A mode nobody used that day has no group, and its field keeps the 0 it started with.
    for (const day_close_rows::ModeSum& m : sums) {
      if (m.mode == "cash") t.cash = m.sum;
      else if (m.mode == "upi") t.upi = m.sum;
      else if (m.mode == "card") t.card = m.sum;
      else if (m.mode == "credit") t.credit = m.sum;
    }
  }
  {
    // Returns count on the day they were made: 20000 paise refunded in cash today for last week's
    // bill lowers today's net cash and leaves last week's figures alone.
    static const std::string sql =
        fmt::format("SELECT {} FROM sale_returns WHERE return_date = ?1 AND deleted_at IS NULL",
                    row::select_list(day_close_rows::kDayReturns));
    RV_ASSIGN(auto row, db.query_row(sql, date));
    RV_ASSIGN(const DayTotals returns, row::read_row(day_close_rows::kDayReturns, *row));
    t.returns = returns.returns;
    t.refunded = returns.refunded;
    t.refunded_cash = returns.refunded_cash;
    t.returned_to_khata = returns.returned_to_khata;
  }
  {
    // Payments of -30000 in cash and -20000 by UPI give collected 50000 and collected_cash 30000,
    // as the layout negates the sums.
    static const std::string sql =
        fmt::format("SELECT {} FROM khata WHERE entry_date = ?1 AND kind = 'payment'",
                    row::select_list(day_close_rows::kDayCollected));
    RV_ASSIGN(auto row, db.query_row(sql, date));
    RV_ASSIGN(const DayTotals collected, row::read_row(day_close_rows::kDayCollected, *row));
    t.collected = collected.collected;
    t.collected_cash = collected.collected_cash;
  }
  // Supplier payments are negative in their ledger too, hence the minus. Other modes are left out
  // because only cash changes what is in the drawer.
  RV_ASSIGN(t.paid_out_cash, db.query_int("SELECT coalesce(-sum(amount), 0) FROM supplier_ledger "
                                          "WHERE entry_date = ?1 AND kind = 'payment' AND mode = 'cash'",
                                          date));
  // With cash 60000, collected 30000, refunds 20000 and suppliers 10000, in is 90000, out is 30000
  // and the net 60000. The net may be negative when more was paid out than came in. UPI, card and
  // credit take no part. Each step is checked, so an overflow ends the call with an error and no
  // totals.
  RV_ASSIGN(domain::Paise in, domain::add_paise(t.cash, t.collected_cash));
  RV_ASSIGN(domain::Paise out, domain::add_paise(t.refunded_cash, t.paid_out_cash));
  RV_ASSIGN(t.cash_net, domain::subtract_paise(in, out));
  return t;
}

StorageResult<std::optional<DayClose>> find_day_close(Db& db, std::string_view date) {
  static const std::string sql = fmt::format("SELECT {} {} WHERE d.close_date = ?1 AND d.deleted_at IS NULL",
                                             row::select_list(day_close_rows::kDayClose), kDayCloseFrom);
  return one_close(db, sql, date);
}

StorageResult<std::optional<DayClose>> find_previous_day_close(Db& db, std::string_view date) {
  // The dates compare correctly as text because year, month and day have fixed widths. Days
  // without a close are passed over: with closes on the 3rd and the 5th, asking for the 8th finds
  // the 5th, and asking for the 5th finds the 3rd.
  static const std::string sql = fmt::format(
      "SELECT {} {} WHERE d.close_date < ?1 AND d.deleted_at IS NULL ORDER BY d.close_date DESC LIMIT 1",
      row::select_list(day_close_rows::kDayClose), kDayCloseFrom);
  return one_close(db, sql, date);
}

StorageResult<std::vector<DayClose>> list_day_close_rows(Db& db, std::int64_t limit) {
  static const std::string sql =
      fmt::format("SELECT {} {} WHERE d.deleted_at IS NULL ORDER BY d.close_date DESC LIMIT ?1",
                  row::select_list(day_close_rows::kDayClose), kDayCloseFrom);
  RV_ASSIGN(Stmt stmt, db.prepare(sql));
  stmt.bind_all(limit);
  return collect_rows(stmt, row::row_reader(day_close_rows::kDayClose));
}

StorageResult<void> insert_day_close(Db& db, const InstallIdentity& identity, const RowId& id, std::string_view date,
                                     const DayCloseFigures& figures) {
  Columns columns = figure_columns(figures);
  // The date is written only on insert; a rewrite addresses the row by id and leaves its date as
  // it was.
  columns.push_back({"close_date", date});
  return insert_row(db, kDayClosesTable, identity, id, columns);
}

StorageResult<void> rewrite_day_close(Db& db, const InstallIdentity& identity, const RowId& id, std::int64_t version,
                                      const DayCloseFigures& figures) {
  Columns columns = figure_columns(figures);
  // `version` is the one the caller read, which lets update_row detect that another write came
  // first. The mark is set on every rewrite and not cleared by any function here.
  columns.push_back({"reclosed", std::int64_t{1}});
  return update_row(db, kDayClosesTable, identity, id, version, columns);
}

}  // namespace rv::storage
