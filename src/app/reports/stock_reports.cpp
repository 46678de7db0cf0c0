// The Stock group: value on hand, near expiry, slow movers, low stock, one medicine's stock
// ledger and the write-offs.
#include <fmt/format.h>

#include "app/reports/report_builders.hpp"
#include "app/reports/stock_moves_sql.hpp"
#include "domain/dates.hpp"

namespace rv::app {
namespace {

using enum ColumnKind;

// `today` moved by `days`, or `today` itself when that is no date.
std::string shifted_date(const std::string& today, std::int64_t days) {
  const auto date = domain::parse_date(today);
  if (!date) return today;
  const auto moved = domain::civil_from_days(domain::days_from_civil(*date) + days);
  return moved ? domain::format_date(*moved) : today;
}

// [name, rack, units, mrp, cost, unknown costs] -> [name, rack, units, mrp, cost, flag]
ReportRow map_stock_value_row(ReportRow row) {
  row[5] = std::string(cell_int(row[5]) > 0 ? "Some cost unknown" : "");
  return row;
}

// The ledger's own heading and closing rows: [date, what, batch, in, out, bal, ref, style].
ReportRow balance_row(std::string date, std::string what, std::int64_t balance, std::string style) {
  return {std::move(date), std::move(what), std::string(), ReportCell{}, ReportCell{}, balance, std::string(),
          std::move(style)};
}

}  // namespace

std::string_view movement_label(std::string_view kind) {
  if (kind == "opening") return "Opening stock";
  if (kind == "purchase") return "Purchase";
  if (kind == "purchase_return") return "Returned to supplier";
  if (kind == "sale") return "Sale";
  if (kind == "sale_return") return "Sale return";
  if (kind == "adjust") return "Correction";
  if (kind == "write_off") return "Write-off";
  if (kind == "count") return "Stock count";
  return "Movement";
}

std::vector<ReportCell> move_range_values(const ReportParams& params) {
  return {ist_midnight_ms(params.from), ist_midnight_ms(day_after(params.to))};
}

AppResult<ReportResult> stock_value(storage::Db& db, const ReportContext&) {
  auto rows = query_cells(
      db,
      // Medicine by medicine in id order, each one's batches from the index that holds their
      // stock: one look-up per medicine instead of two per batch, and no sort for the grouping.
      "SELECT m.name, m.rack, sum(b.qty_units), sum(b.qty_units * b.mrp_paise / m.pack_size),\n"
      "  sum(coalesce(b.qty_units * b.cost_paise / m.pack_size, 0)), sum(b.cost_paise IS NULL)\n"
      "FROM medicines m CROSS JOIN batches b ON b.medicine_id = m.id\n"
      "WHERE b.deleted_at IS NULL AND b.qty_units > 0\n"
      "GROUP BY m.id ORDER BY m.name COLLATE NOCASE",
      {});
  if (!rows) return std::unexpected(std::move(rows).error());
  for (ReportRow& row : *rows) row = map_stock_value_row(std::move(row));
  return with_note(report_result("stock_value",
                                 {report_column("name", "Medicine", Text), report_column("rack", "Rack", Text),
                                  report_column("units", "Units", Int), report_column("mrp", "Value at MRP", Money),
                                  report_column("cost", "Value at cost", Money), report_column("flag", "", Text)},
                                 std::move(*rows)),
                   "Expired stock still on the shelf is included.");
}

AppResult<ReportResult> near_expiry(storage::Db& db, const ReportContext& context) {
  const std::string limit = shifted_date(context.today, context.params.days);
  return query_report(db,
                      {"near_expiry",
                       {report_column("name", "Medicine", Text), report_column("batch", "Batch", Text),
                        report_column("expiry", "Expiry", Date), untotalled("left", "Days left", Int),
                        report_column("units", "Units", Int), report_column("mrp", "Value at MRP", Money),
                        report_column("cost", "Value at cost", Money), report_column("supplier", "Bought from", Text)}},
                      "SELECT m.name, b.batch_no, b.expiry, CAST(julianday(b.expiry) - julianday(?2) AS INTEGER), b.qty_units,\n"
      "  b.qty_units * b.mrp_paise / m.pack_size, b.qty_units * b.cost_paise / m.pack_size,\n"
      "  coalesce((SELECT p.supplier_name FROM purchase_lines pl JOIN purchases p ON p.id = pl.purchase_id\n"
      "            WHERE pl.batch_id = b.id AND p.status = 'posted'\n"
      "            ORDER BY p.received_date DESC LIMIT 1), '')\n"
      "FROM batches b JOIN medicines m ON m.id = b.medicine_id\n"
      "WHERE b.expiry <= ?1 AND b.deleted_at IS NULL AND b.qty_units > 0\n"
      "ORDER BY b.expiry, m.name COLLATE NOCASE",
                      {limit, context.today});
}

AppResult<ReportResult> slow_movers(storage::Db& db, const ReportContext& context) {
  const std::string cut_off = shifted_date(context.today, -static_cast<std::int64_t>(context.params.days));
  // Bills first, then their lines: the date drives the scan. Only the slow medicines get
  // their last sale looked up.
  return query_report(db,
                      {"slow_movers",
                       {report_column("name", "Medicine", Text), report_column("rack", "Rack", Text),
                        report_column("units", "Units in stock", Int), report_column("mrp", "Value at MRP", Money),
                        report_column("last", "Last sold", Date)}},
                      "WITH sold AS MATERIALIZED (\n"
      "  SELECT DISTINCT l.medicine_id FROM sales s CROSS JOIN sale_lines l ON l.sale_id = s.id\n"
      "  WHERE s.bill_date >= ?1 AND s.status = 'posted'),\n"
      "slow AS MATERIALIZED (\n"
      "  SELECT m.id, m.name, m.rack, sum(b.qty_units) AS units,\n"
      "    sum(b.qty_units * b.mrp_paise / m.pack_size) AS mrp\n"
      "  FROM batches b JOIN medicines m ON m.id = b.medicine_id\n"
      "  WHERE b.deleted_at IS NULL AND b.qty_units > 0 AND b.medicine_id NOT IN (SELECT medicine_id FROM sold)\n"
      "  GROUP BY m.id)\n"
      "SELECT slow.name, slow.rack, slow.units, slow.mrp,\n"
      "  (SELECT max(s.bill_date) FROM sale_lines l CROSS JOIN sales s ON s.id = l.sale_id\n"
      "   WHERE l.medicine_id = slow.id AND s.status = 'posted')\n"
      "FROM slow ORDER BY slow.mrp DESC",
                      {cut_off});
}

AppResult<ReportResult> stock_ledger(storage::Db& db, const ReportContext& context) {
  const ReportParams& params = context.params;
  const std::string medicine = params.medicine_id ? params.medicine_id->text() : std::string();
  const auto range = move_range_values(params);
  auto opening = query_cells(
      db, "SELECT coalesce(sum(qty_units), 0) FROM stock_moves WHERE medicine_id = ?1 AND created_at < ?2",
      {medicine, range[0]});
  if (!opening) return std::unexpected(std::move(opening).error());
  const std::string sql = fmt::format(
      "SELECT {}, s.kind, b.batch_no, s.qty_units, {}, s.reason\n"
      "FROM stock_moves s JOIN batches b ON b.id = s.batch_id\n"
      "WHERE s.medicine_id = ?1 AND s.created_at >= ?2 AND s.created_at < ?3\n"
      "ORDER BY s.created_at, s.rowid",
      kMoveDateSql, kMoveReferenceSql);
  auto moves = query_cells(db, sql, {medicine, range[0], range[1]});
  if (!moves) return std::unexpected(std::move(moves).error());

  std::int64_t balance = opening->empty() ? 0 : cell_int(opening->front().front());
  std::vector<ReportRow> rows;
  rows.reserve(moves->size() + 2);
  rows.push_back(balance_row(params.from, "Opening balance", balance, "head"));
  for (ReportRow& move : *moves) {
    const std::int64_t qty = cell_int(move[3]);
    balance += qty;
    rows.push_back({std::move(move[0]), std::string(movement_label(cell_text(move[1]))), std::move(move[2]),
                    qty > 0 ? ReportCell{qty} : ReportCell{}, qty < 0 ? ReportCell{-qty} : ReportCell{}, balance,
                    join_non_empty({cell_text(move[4]), cell_text(move[5])}), std::string()});
  }
  rows.push_back(balance_row(params.to, "Closing balance", balance, "total"));

  ReportResult result = report_result(
      "stock_ledger",
      {report_column("date", "Date", Date), report_column("what", "Movement", Text), report_column("batch", "Batch", Text),
       report_column("in", "In", Int), report_column("out", "Out", Int), untotalled("bal", "Balance", Int),
       report_column("ref", "Reference", Text), report_column("style", "", Text)},
      std::move(rows));
  auto name = query_cells(db, "SELECT name FROM medicines WHERE id = ?1", {medicine});
  if (!name) return std::unexpected(std::move(name).error());
  const std::string medicine_name = name->empty() ? std::string() : first_text_cell(name->front()).value_or("");
  result.subtitle = fmt::format("{} \u00B7 {} to {} \u00B7 loose units", medicine_name, params.from, params.to);
  return result;
}

AppResult<ReportResult> write_offs(storage::Db& db, const ReportContext& context) {
  const std::string sql = fmt::format(
      "SELECT {}, m.name, b.batch_no, b.expiry, -s.qty_units, -s.qty_units * b.mrp_paise / m.pack_size,\n"
      "  -s.qty_units * b.cost_paise / m.pack_size, s.reason, coalesce(u.display_name, '')\n"
      "FROM stock_moves s JOIN batches b ON b.id = s.batch_id JOIN medicines m ON m.id = b.medicine_id\n"
      "  LEFT JOIN users u ON u.id = s.created_by\n"
      "WHERE s.kind = 'write_off' AND s.created_at >= ?1 AND s.created_at < ?2\n"
      "ORDER BY s.created_at",
      kMoveDateSql);
  return query_report(db,
                      {"write_offs",
                       {report_column("date", "Date", Date), report_column("name", "Medicine", Text),
                        report_column("batch", "Batch", Text), report_column("expiry", "Expiry", Date),
                        report_column("units", "Units", Int), report_column("mrp", "Value at MRP", Money),
                        report_column("cost", "Value at cost", Money), report_column("reason", "Reason", Text),
                        report_column("by", "By", Text)}},
                      sql,
                      move_range_values(context.params));
}

}  // namespace rv::app
