// The statutory registers: Schedule H1 (with Schedule X sales) and Schedule H, line by line,
// and the Schedule X stock register with receipts, issues and a running balance.
#include <fmt/format.h>

#include "app/base/mapped.hpp"
#include "app/reports/report_builders.hpp"
#include "app/reports/stock_move_texts.hpp"
#include "storage/reports/register_rows.hpp"

namespace rv::app {
namespace {

using enum ColumnKind;

// [date, what, batch, in, out, bal, style] of a row the register makes itself.
ReportRow x_row(std::string date, std::string what, ReportCell balance, std::string style) {
  // Batch, received and issued stay blank, as such a row stands for no single movement. The
  // balance is a cell and not a number, so that a heading can leave it empty too.
  return {std::move(date), std::move(what), std::string(), ReportCell{}, ReportCell{}, std::move(balance),
          std::move(style)};
}

}  // namespace

// Serves two catalogue entries with the same columns, and the key in the context decides which
// lines are loaded. The key is also passed on as the key of the result.
AppResult<ReportResult> schedule_register(storage::Db& db, const ReportContext& context) {
  // Any key other than "h1_register" counts as the Schedule H register.
  const bool h1 = context.key == "h1_register";
  auto lines = read_or_map(storage::load_schedule_lines(db, context.params.from, context.params.to, h1));
  if (!lines) return std::unexpected(std::move(lines).error());
  std::vector<ReportRow> rows;
  rows.reserve(lines->size());
  for (storage::ScheduleLine& l : *lines) {
    // Cancelled sales keep their row and their units, with the status cell telling them apart.
    rows.push_back({std::move(l.sale_id), std::move(l.bill_date), std::move(l.bill_no), std::move(l.patient),
                    std::move(l.address), std::move(l.prescriber_name), std::move(l.prescriber_reg),
                    std::move(l.name), std::move(l.schedule), std::move(l.batch_no), l.units,
                    std::string(l.cancelled ? "Cancelled" : "")});
  }
  const ShopSettings& settings = context.settings;
  // The brackets belong to the number: with 123 the note reads "name (123)", and without a number
  // no empty brackets are left behind.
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
                              std::move(rows)),
                "bill"),
      fmt::format("Pharmacist: {}{}. Keep this register for three years (Drugs Rules, Rule 65). Rows marked "
                  "cancelled stay for the record.",
                  settings.pharmacist_name, reg));
}

AppResult<ReportResult> x_register(storage::Db& db, const ReportContext& context) {
  const ReportParams& params = context.params;
  const std::int64_t from_ms = ist_midnight_ms(params.from);
  // The end bound is the midnight that closes the last day. For a period up to 2024-06-30 it is
  // the start of 1 July, so movements made during the 30th lie before it.
  const std::int64_t to_ms = ist_midnight_ms(day_after(params.to));
  auto medicines = read_or_map(storage::load_schedule_x_medicines(db, from_ms, to_ms));
  if (!medicines) return std::unexpected(std::move(medicines).error());

  std::vector<ReportRow> rows;
  for (const storage::ScheduleXMedicine& medicine : *medicines) {
    // Each medicine starts afresh from its own opening stock. Opening 100, a receipt of 50 and an
    // issue of 20 give balances of 150 and 130, and 130 is the closing figure.
    std::int64_t balance = medicine.opening_units;
    // The last cell marks how the row is to be drawn: "head" for a medicine's name, "total" for
    // its closing line, empty for the rest.
    rows.push_back(x_row("", fmt::format("{} ({})", medicine.name, medicine.manufacturer), ReportCell{}, "head"));
    rows.push_back(x_row(params.from, "Opening balance", balance, ""));
    auto moves = read_or_map(storage::load_medicine_moves(db, medicine.medicine_id, from_ms, to_ms));
    // One failed load drops the whole report, including medicines already done, so a register is
    // never returned with part of its medicines.
    if (!moves) return std::unexpected(std::move(moves).error());
    for (storage::LedgerMove& move : *moves) {
      const std::int64_t qty = move.qty_units;
      // The balance is moved on before the row is built, so each row shows the stock after its own
      // movement.
      balance += qty;
      // The sign of the quantity picks the column: -20 appears as 20 under Issued with Received
      // empty. Empty parts of the particulars are left out when joined, so a movement without a
      // prescriber has no stray "Dr.".
      rows.push_back({std::move(move.date),
                      join_non_empty({std::string(movement_label(move.kind)), move_document_text(move.document),
                                      move.prescriber.empty() ? std::string() : "Dr. " + move.prescriber}),
                      std::move(move.batch_no), qty > 0 ? ReportCell{qty} : ReportCell{},
                      qty < 0 ? ReportCell{-qty} : ReportCell{}, balance, std::string()});
    }
    // Added even when the medicine had no movements, and then equal to the opening balance.
    rows.push_back(x_row(params.to, "Closing balance", balance, "total"));
  }
  // The balance is untotalled because adding up running balances would count the same stock many
  // times.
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
