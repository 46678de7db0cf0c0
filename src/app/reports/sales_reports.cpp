// The Sales group: bills, days, medicines, margin, customers, prescribers, staff and returns.
#include <fmt/format.h>

#include "app/reports/report_builders.hpp"
#include "domain/money.hpp"

namespace rv::app {
namespace {

using enum ColumnKind;

// The lines of posted, live bills in the range, bills driving the scan.
constexpr std::string_view kSoldLines =
    "FROM sales s CROSS JOIN sale_lines l ON l.sale_id = s.id\n"
    "WHERE s.bill_date BETWEEN ?1 AND ?2 AND s.status = 'posted' AND s.deleted_at IS NULL\n"
    "  AND l.deleted_at IS NULL\n";

// [name, units, sale, cost, unknown costs] -> [name, units, sale, cost, margin, pct, flag]
ReportRow map_margin_row(ReportRow row) {
  const std::int64_t sale = cell_int(row[2]);
  const std::int64_t cost = cell_int(row[3]);
  const std::int64_t margin = sale - cost;
  const std::int64_t pct =
      sale > 0 ? static_cast<std::int64_t>(static_cast<domain::Int128>(margin) * 10000 / sale) : 0;
  std::string flag = cell_int(row[4]) > 0 ? "Some cost unknown" : "";
  return {std::move(row[0]), std::move(row[1]), sale, cost, margin, pct, std::move(flag)};
}

}  // namespace

AppResult<ReportResult> sales_register(storage::Db& db, const ReportContext& context) {
  const std::string sql = fmt::format(
      "SELECT s.id, s.bill_no, s.bill_date, {}, s.customer_gstin,\n"
      "  (SELECT count(*) FROM sale_lines l WHERE l.sale_id = s.id AND l.deleted_at IS NULL),\n"
      "  CASE WHEN s.status = 'posted' THEN s.taxable ELSE 0 END,\n"
      "  CASE WHEN s.status = 'posted' THEN s.cgst + s.sgst + s.igst ELSE 0 END,\n"
      "  CASE WHEN s.status = 'posted' THEN s.grand_total ELSE 0 END,\n"
      "  CASE WHEN s.status = 'posted' THEN s.paid ELSE 0 END,\n"
      "  CASE WHEN s.status = 'posted' THEN s.credit ELSE 0 END,\n"
      "  CASE WHEN s.status = 'posted' THEN '' ELSE 'Cancelled' END\n"
      "FROM sales s WHERE s.bill_date BETWEEN ?1 AND ?2 AND s.deleted_at IS NULL\n"
      "ORDER BY s.bill_date, s.created_at",
      kBillPartySql);
  return query_report(db,
                      {"sales_register",
                       {untotalled("id", "", Text), report_column("no", "Bill no.", Text),
                        report_column("date", "Date", Date), report_column("party", "Customer / patient", Text),
                        report_column("gstin", "GSTIN", Text), report_column("items", "Items", Int),
                        report_column("taxable", "Taxable", Money), report_column("gst", "GST", Money),
                        report_column("total", "Bill total", Money), report_column("paid", "Paid", Money),
                        report_column("credit", "On khata", Money), report_column("status", "Status", Text)},
                       "", "bill"},
                      sql,
                      range_values(context.params));
}

AppResult<ReportResult> sales_by_day(storage::Db& db, const ReportContext& context) {
  return query_report(db,
                      {"sales_by_day",
                       {report_column("date", "Date", Date), report_column("bills", "Bills", Int),
                        report_column("sales", "Sales", Money), report_column("returns", "Returns", Int),
                        report_column("returned", "Returned value", Money), report_column("net", "Net sales", Money)}},
                      "WITH b AS (SELECT bill_date AS d, count(*) AS n, sum(grand_total) AS v FROM sales\n"
      "           WHERE bill_date BETWEEN ?1 AND ?2 AND status = 'posted' AND deleted_at IS NULL\n"
      "           GROUP BY bill_date),\n"
      "     r AS (SELECT return_date AS d, count(*) AS n, sum(total) AS v FROM sale_returns\n"
      "           WHERE return_date BETWEEN ?1 AND ?2 AND deleted_at IS NULL GROUP BY return_date),\n"
      "     days AS (SELECT d FROM b UNION SELECT d FROM r)\n"
      "SELECT days.d, coalesce(b.n, 0), coalesce(b.v, 0), coalesce(r.n, 0), coalesce(r.v, 0),\n"
      "  coalesce(b.v, 0) - coalesce(r.v, 0)\n"
      "FROM days LEFT JOIN b ON b.d = days.d LEFT JOIN r ON r.d = days.d ORDER BY days.d",
                      range_values(context.params));
}

AppResult<ReportResult> sales_by_item(storage::Db& db, const ReportContext& context) {
  // The bare l.name comes from the line holding min(l.manufacturer).
  const std::string sql = fmt::format(
      "SELECT l.name, min(l.manufacturer), count(DISTINCT l.sale_id), sum(l.units), sum(l.returned_units),\n"
      "  sum(l.total * (l.units - l.returned_units) / l.units) AS value\n"
      "{}GROUP BY l.medicine_id ORDER BY value DESC",
      kSoldLines);
  return query_report(db,
                      {"sales_by_item",
                       {report_column("name", "Medicine", Text), report_column("maker", "Maker", Text),
                        report_column("bills", "Bills", Int), report_column("units", "Units sold", Int),
                        report_column("returned", "Units returned", Int),
                        report_column("value", "Net value", Money)},
                       "Units are loose units (tablets, ml). Returns are taken off the bill they came back on."},
                      sql,
                      range_values(context.params));
}

AppResult<ReportResult> margin_report(storage::Db& db, const ReportContext& context) {
  const std::string sql = fmt::format(
      "SELECT l.name, sum(l.units - l.returned_units) AS net,\n"
      "  sum(l.taxable * (l.units - l.returned_units) / l.units) AS sale,\n"
      "  sum(coalesce(l.cost * (l.units - l.returned_units) / l.pack_size, 0)),\n"
      "  sum(l.cost IS NULL)\n"
      "{}GROUP BY l.medicine_id HAVING net > 0 ORDER BY sale DESC",
      kSoldLines);
  auto rows = query_cells(db, sql, range_values(context.params));
  if (!rows) return std::unexpected(std::move(rows).error());
  std::vector<ReportRow> mapped;
  mapped.reserve(rows->size());
  for (ReportRow& row : *rows) mapped.push_back(map_margin_row(std::move(row)));
  return with_note(
      report_result("margin",
                    {report_column("name", "Medicine", Text), report_column("units", "Units", Int),
                     report_column("sale", "Sales before tax", Money), report_column("cost", "Cost", Money),
                     report_column("margin", "Margin", Money), report_column("pct", "Margin %", Pct),
                     report_column("flag", "", Text)},
                    std::move(mapped)),
      "Cost is the purchase rate before GST of the batch sold. Opening stock entered without a cost counts as "
      "zero cost.");
}

AppResult<ReportResult> sales_by_customer(storage::Db& db, const ReportContext& context) {
  return query_report(db,
                      {"sales_by_customer",
                       {untotalled("id", "", Text), report_column("name", "Customer", Text),
                        report_column("phone", "Phone", Text), report_column("bills", "Bills", Int),
                        report_column("total", "Billed", Money), report_column("credit", "Put on khata", Money),
                        untotalled("due", "Owes now", Money)},
                       "", "customer"},
                      "SELECT c.id, c.name, c.phone, count(*), sum(s.grand_total) AS billed, sum(s.credit),\n"
      "  coalesce((SELECT sum(k.amount) FROM khata k WHERE k.customer_id = c.id), 0)\n"
      "FROM sales s JOIN customers c ON c.id = s.customer_id\n"
      "WHERE s.bill_date BETWEEN ?1 AND ?2 AND s.status = 'posted' AND s.deleted_at IS NULL\n"
      "GROUP BY c.id ORDER BY billed DESC",
                      range_values(context.params));
}

AppResult<ReportResult> sales_by_prescriber(storage::Db& db, const ReportContext& context) {
  // The bare s.prescriber_name comes from the bill holding max(s.prescriber_reg).
  return query_report(db,
                      {"sales_by_prescriber",
                       {report_column("doctor", "Doctor", Text), report_column("reg", "Reg. no.", Text),
                        report_column("bills", "Bills", Int), report_column("total", "Billed", Money),
                        report_column("sched", "Schedule lines", Int)}},
                      "SELECT s.prescriber_name, max(s.prescriber_reg), count(*), sum(s.grand_total) AS billed,\n"
      "  sum((SELECT count(*) FROM sale_lines l\n"
      "       WHERE l.sale_id = s.id AND l.deleted_at IS NULL AND l.schedule <> ''))\n"
      "FROM sales s\n"
      "WHERE s.bill_date BETWEEN ?1 AND ?2 AND s.status = 'posted' AND s.deleted_at IS NULL\n"
      "  AND s.prescriber_name <> ''\n"
      "GROUP BY lower(s.prescriber_name) ORDER BY billed DESC",
                      range_values(context.params));
}

AppResult<ReportResult> sales_by_user(storage::Db& db, const ReportContext& context) {
  return query_report(db,
                      {"sales_by_user",
                       {report_column("user", "Staff", Text), report_column("bills", "Bills", Int),
                        report_column("total", "Billed", Money), report_column("cash", "Cash", Money),
                        report_column("cancelled", "Cancelled bills", Int)}},
                      "SELECT coalesce(u.display_name, '\u2014'), sum(s.status = 'posted'),\n"
      "  sum(CASE WHEN s.status = 'posted' THEN s.grand_total ELSE 0 END) AS billed,\n"
      "  sum(CASE WHEN s.status = 'posted' THEN coalesce((SELECT sum(p.amount) FROM sale_payments p\n"
      "      WHERE p.sale_id = s.id AND p.deleted_at IS NULL AND p.mode = 'cash'), 0) ELSE 0 END),\n"
      "  sum(s.status = 'cancelled')\n"
      "FROM sales s LEFT JOIN users u ON u.id = s.created_by\n"
      "WHERE s.bill_date BETWEEN ?1 AND ?2 AND s.deleted_at IS NULL\n"
      "GROUP BY s.created_by ORDER BY billed DESC",
                      range_values(context.params));
}

AppResult<ReportResult> returns_register(storage::Db& db, const ReportContext& context) {
  const std::string sql = fmt::format(
      "SELECT r.sale_id, r.return_no, r.return_date, s.bill_no, {}, r.reason, r.total, r.refunded, r.to_khata,\n"
      "  CASE WHEN r.refunded > 0 THEN upper(r.refund_mode) ELSE '' END\n"
      "FROM sale_returns r JOIN sales s ON s.id = r.sale_id\n"
      "WHERE r.return_date BETWEEN ?1 AND ?2 AND r.deleted_at IS NULL\n"
      "ORDER BY r.return_date, r.created_at",
      kBillPartySql);
  return query_report(db,
                      {"returns_register",
                       {untotalled("id", "", Text), report_column("no", "Return no.", Text),
                        report_column("date", "Date", Date), report_column("bill", "Bill no.", Text),
                        report_column("party", "Customer", Text), report_column("reason", "Reason", Text),
                        report_column("total", "Value", Money), report_column("refunded", "Refunded", Money),
                        report_column("khata", "Off khata", Money), report_column("mode", "Refund by", Text)},
                       "", "bill"},
                      sql,
                      range_values(context.params));
}

}  // namespace rv::app
