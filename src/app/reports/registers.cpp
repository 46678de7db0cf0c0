// The statutory registers: Schedule H1 (with Schedule X sales) and Schedule H, line by line,
// and the Schedule X stock register with receipts, issues and a running balance.
#include <fmt/format.h>

#include "app/reports/report_builders.hpp"
#include "app/reports/stock_moves_sql.hpp"

namespace rv::app {
namespace {

using enum ColumnKind;

// [date, what, batch, in, out, bal, style] of a row the register makes itself.
ReportRow x_row(std::string date, std::string what, ReportCell balance, std::string style) {
  return {std::move(date), std::move(what), std::string(), ReportCell{}, ReportCell{}, std::move(balance),
          std::move(style)};
}

}  // namespace

AppResult<ReportResult> schedule_register(storage::Db& db, const ReportContext& context) {
  const bool h1 = context.key == "h1_register";
  const std::string sql = fmt::format(
      "SELECT s.id, s.bill_date, s.bill_no,\n"
      "  CASE WHEN s.patient_name <> '' THEN s.patient_name ELSE s.customer_name END,\n"
      "  CASE WHEN s.patient_address <> '' THEN s.patient_address ELSE s.customer_address END,\n"
      "  s.prescriber_name, s.prescriber_reg, l.name, l.schedule, l.batch_no, l.units,\n"
      "  CASE WHEN s.status = 'posted' THEN '' ELSE 'Cancelled' END\n"
      "FROM sales s CROSS JOIN sale_lines l ON l.sale_id = s.id\n"
      "WHERE s.bill_date BETWEEN ?1 AND ?2 AND s.deleted_at IS NULL AND l.deleted_at IS NULL\n"
      "  AND l.schedule IN ({})\n"
      "ORDER BY s.bill_date, s.created_at, l.position",
      h1 ? "'H1', 'X'" : "'H'");
  auto rows = query_cells(db, sql, range_values(context.params));
  if (!rows) return std::unexpected(std::move(rows).error());
  const ShopSettings& settings = context.settings;
  const std::string reg =
      settings.pharmacist_reg_no.empty() ? std::string() : fmt::format(" ({})", settings.pharmacist_reg_no);
  return with_note(
      with_link(report_result(std::string(context.key),
                              {untotalled("id", "", Text), report_column("date", "Date", Date),
                               report_column("bill", "Bill no.", Text), report_column("patient", "Patient", Text),
                               report_column("address", "Address", Text), report_column("doctor", "Prescriber", Text),
                               report_column("reg", "Reg. no.", Text), report_column("drug", "Medicine", Text),
                               report_column("sched", "Sch.", Text), report_column("batch", "Batch", Text),
                               report_column("units", "Qty (units)", Int), report_column("status", "", Text)},
                              std::move(*rows)),
                "bill"),
      fmt::format("Pharmacist: {}{}. Keep this register for three years (Drugs Rules, Rule 65). Rows marked "
                  "cancelled stay for the record.",
                  settings.pharmacist_name, reg));
}

AppResult<ReportResult> x_register(storage::Db& db, const ReportContext& context) {
  const ReportParams& params = context.params;
  const auto range = move_range_values(params);
  auto medicines = query_cells(
      db,
      "SELECT m.id, m.name, m.manufacturer,\n"
      "  (SELECT coalesce(sum(s.qty_units), 0) FROM stock_moves s WHERE s.medicine_id = m.id AND s.created_at < ?1)\n"
      "FROM medicines m\n"
      "WHERE m.schedule = 'X' AND m.deleted_at IS NULL\n"
      "  AND EXISTS (SELECT 1 FROM stock_moves s WHERE s.medicine_id = m.id AND s.created_at < ?2)\n"
      "ORDER BY m.name COLLATE NOCASE",
      range);
  if (!medicines) return std::unexpected(std::move(medicines).error());
  const std::string moves_sql = fmt::format(
      "SELECT {}, s.kind, b.batch_no, s.qty_units, {},\n"
      "  CASE WHEN s.ref_entity = 'sales'\n"
      "       THEN coalesce((SELECT x.prescriber_name FROM sales x WHERE x.id = s.ref_id), '') ELSE '' END\n"
      "FROM stock_moves s JOIN batches b ON b.id = s.batch_id\n"
      "WHERE s.medicine_id = ?1 AND s.created_at >= ?2 AND s.created_at < ?3\n"
      "ORDER BY s.created_at, s.rowid",
      kMoveDateSql, kMoveReferenceSql);

  std::vector<ReportRow> rows;
  for (const ReportRow& medicine : *medicines) {
    std::int64_t balance = cell_int(medicine[3]);
    rows.push_back(x_row("", fmt::format("{} ({})", cell_text(medicine[1]), cell_text(medicine[2])), ReportCell{}, "head"));
    rows.push_back(x_row(params.from, "Opening balance", balance, ""));
    auto moves = query_cells(db, moves_sql, {medicine[0], range[0], range[1]});
    if (!moves) return std::unexpected(std::move(moves).error());
    for (ReportRow& move : *moves) {
      const std::int64_t qty = cell_int(move[3]);
      balance += qty;
      const std::string doctor = cell_text(move[5]);
      rows.push_back({std::move(move[0]),
                      join_non_empty({std::string(movement_label(cell_text(move[1]))), cell_text(move[4]),
                                      doctor.empty() ? std::string() : "Dr. " + doctor}),
                      std::move(move[2]), qty > 0 ? ReportCell{qty} : ReportCell{},
                      qty < 0 ? ReportCell{-qty} : ReportCell{}, balance, std::string()});
    }
    rows.push_back(x_row(params.to, "Closing balance", balance, "total"));
  }
  return with_note(report_result("x_register",
                                 {report_column("date", "Date", Date), report_column("what", "Particulars", Text),
                                  report_column("batch", "Batch", Text), report_column("in", "Received", Int),
                                  report_column("out", "Issued", Int), untotalled("bal", "Balance", Int),
                                  report_column("style", "", Text)},
                                 std::move(rows)),
                   "Quantities in loose units. Keep with the prescriptions retained for Schedule X sales. Medicines "
                   "are listed by the Schedule set on them.");
}

}  // namespace rv::app
