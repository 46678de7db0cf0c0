#include "storage/day_close/day_close_store.hpp"

#include <fmt/format.h>

#include "domain/try.hpp"
#include "storage/row_reads.hpp"
#include "storage/rows.hpp"

namespace rv::storage {
namespace {

// Positions 0..22, read by map_day_close_row.
constexpr std::string_view kDayCloseSelect =
    "SELECT d.id, d.version, d.close_date, d.opening_cash, d.bills, d.sales_total, d.cash, d.upi, d.card, "
    "d.credit_given, d.collected, d.collected_cash, d.refunded, d.refunded_cash, d.paid_out_cash, "
    "d.expected_cash, d.counted_cash, d.variance, d.kept_cash, d.note, coalesce(u.display_name, ''), "
    "d.closed_at, d.reclosed FROM day_closes d LEFT JOIN users u ON u.id = d.closed_by";

StorageResult<DayClose> map_day_close_row(const Stmt& stmt) {
  DayClose d;
  RV_ASSIGN(d.id, column_row_id(stmt, 0));
  d.version = stmt.int64(1);
  d.close_date = stmt.text(2);
  d.opening_cash = stmt.int64(3);
  d.bills = stmt.int64(4);
  d.sales_total = stmt.int64(5);
  d.cash = stmt.int64(6);
  d.upi = stmt.int64(7);
  d.card = stmt.int64(8);
  d.credit_given = stmt.int64(9);
  d.collected = stmt.int64(10);
  d.collected_cash = stmt.int64(11);
  d.refunded = stmt.int64(12);
  d.refunded_cash = stmt.int64(13);
  d.paid_out_cash = stmt.int64(14);
  d.expected_cash = stmt.int64(15);
  d.counted_cash = stmt.int64(16);
  d.variance = stmt.int64(17);
  d.kept_cash = stmt.int64(18);
  d.note = stmt.text(19);
  d.closed_by = stmt.text(20);
  d.closed_at = stmt.int64(21);
  d.reclosed = stmt.int64(22) == 1;
  return d;
}

StorageResult<std::optional<DayClose>> one_close(Db& db, const std::string& sql, std::string_view date) {
  RV_ASSIGN(auto row, db.query_row(sql, date));
  if (!row) return std::optional<DayClose>{};
  RV_ASSIGN(DayClose close, map_day_close_row(*row));
  return std::optional<DayClose>{std::move(close)};
}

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
    RV_ASSIGN(auto row, db.query_row("SELECT count(*), coalesce(sum(grand_total), 0) FROM sales "
                                     "WHERE bill_date = ?1 AND status = 'posted' AND deleted_at IS NULL",
                                     date));
    t.bills = row->int64(0);
    t.total = row->int64(1);
  }
  {
    RV_ASSIGN(Stmt stmt, db.prepare("SELECT p.mode, sum(p.amount) FROM sale_payments p JOIN sales s ON s.id = p.sale_id "
                                    "WHERE s.bill_date = ?1 AND s.status = 'posted' AND s.deleted_at IS NULL "
                                    "AND p.deleted_at IS NULL GROUP BY p.mode"));
    stmt.bind_all(date);
    for (;;) {
      RV_ASSIGN(bool has_row, stmt.step());
      if (!has_row) break;
      const std::string mode = stmt.text(0);
      const domain::Paise sum = stmt.int64(1);
      if (mode == "cash") t.cash = sum;
      else if (mode == "upi") t.upi = sum;
      else if (mode == "card") t.card = sum;
      else if (mode == "credit") t.credit = sum;
    }
  }
  {
    RV_ASSIGN(auto row, db.query_row("SELECT count(*), coalesce(sum(refunded), 0), "
                                     "coalesce(sum(CASE WHEN refund_mode = 'cash' THEN refunded END), 0), "
                                     "coalesce(sum(to_khata), 0) "
                                     "FROM sale_returns WHERE return_date = ?1 AND deleted_at IS NULL",
                                     date));
    t.returns = row->int64(0);
    t.refunded = row->int64(1);
    t.refunded_cash = row->int64(2);
    t.returned_to_khata = row->int64(3);
  }
  {
    RV_ASSIGN(auto row, db.query_row("SELECT coalesce(-sum(amount), 0), "
                                     "coalesce(-sum(CASE WHEN mode = 'cash' THEN amount END), 0) "
                                     "FROM khata WHERE entry_date = ?1 AND kind = 'payment'",
                                     date));
    t.collected = row->int64(0);
    t.collected_cash = row->int64(1);
  }
  RV_ASSIGN(t.paid_out_cash, db.query_int("SELECT coalesce(-sum(amount), 0) FROM supplier_ledger "
                                          "WHERE entry_date = ?1 AND kind = 'payment' AND mode = 'cash'",
                                          date));
  RV_ASSIGN(domain::Paise in, domain::add_paise(t.cash, t.collected_cash));
  RV_ASSIGN(domain::Paise out, domain::add_paise(t.refunded_cash, t.paid_out_cash));
  RV_ASSIGN(t.cash_net, domain::subtract_paise(in, out));
  return t;
}

StorageResult<std::optional<DayClose>> find_day_close(Db& db, std::string_view date) {
  static const std::string sql = fmt::format("{} WHERE d.close_date = ?1 AND d.deleted_at IS NULL", kDayCloseSelect);
  return one_close(db, sql, date);
}

StorageResult<std::optional<DayClose>> find_previous_day_close(Db& db, std::string_view date) {
  static const std::string sql = fmt::format(
      "{} WHERE d.close_date < ?1 AND d.deleted_at IS NULL ORDER BY d.close_date DESC LIMIT 1", kDayCloseSelect);
  return one_close(db, sql, date);
}

StorageResult<std::vector<DayClose>> list_day_close_rows(Db& db, std::int64_t limit) {
  static const std::string sql =
      fmt::format("{} WHERE d.deleted_at IS NULL ORDER BY d.close_date DESC LIMIT ?1", kDayCloseSelect);
  RV_ASSIGN(Stmt stmt, db.prepare(sql));
  stmt.bind_all(limit);
  return collect_rows(stmt, map_day_close_row);
}

StorageResult<void> insert_day_close(Db& db, const InstallIdentity& identity, const RowId& id, std::string_view date,
                                     const DayCloseFigures& figures) {
  Columns columns = figure_columns(figures);
  columns.push_back({"close_date", date});
  return insert_row(db, kDayClosesTable, identity, id, columns);
}

StorageResult<void> rewrite_day_close(Db& db, const InstallIdentity& identity, const RowId& id, std::int64_t version,
                                      const DayCloseFigures& figures) {
  Columns columns = figure_columns(figures);
  columns.push_back({"reclosed", std::int64_t{1}});
  return update_row(db, kDayClosesTable, identity, id, version, columns);
}

}  // namespace rv::storage
