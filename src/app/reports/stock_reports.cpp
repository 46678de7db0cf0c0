// The Stock group: value on hand, near expiry, slow movers, low stock, one medicine's stock
// ledger and the write-offs.
#include <fmt/format.h>

#include "app/base/mapped.hpp"
#include "app/reports/report_builders.hpp"
#include "app/reports/stock_move_texts.hpp"
#include "domain/dates.hpp"
#include "storage/reports/stock_report_rows.hpp"

namespace rv::app {
namespace {

using enum ColumnKind;

// `today` moved by `days`, or `today` itself when that is no date.
std::string shifted_date(const std::string& today, std::int64_t days) {
  // Goes through a day number and back, so month ends and leap years need no care here: 2024-02-28
  // plus 2 gives 2024-03-01. A negative count moves back in time.
  const auto date = domain::parse_date(today);
  if (!date) return today;
  const auto moved = domain::civil_from_days(domain::days_from_civil(*date) + days);
  // The shifted day can fall outside what the calendar type holds; then too the unshifted date is
  // returned, so callers get a usable string in place of an error.
  return moved ? domain::format_date(*moved) : today;
}

// An absent value becomes an empty cell, not 0, so an unknown cost can be told from a cost of
// nothing and adds nothing to the totals.
ReportCell optional_int_cell(std::optional<std::int64_t> value) { return value ? ReportCell{*value} : ReportCell{}; }

// A stock report of the records, each made a row by `to_row`.
template <class Record, class ToRow>
std::vector<ReportRow> stock_rows(std::vector<Record> records, ToRow&& to_row) {
  // Builds the rows alone and leaves the columns, note and key to the caller. The records are
  // owned here and moved from, and their order is kept.
  std::vector<ReportRow> rows;
  rows.reserve(records.size());
  for (Record& record : records) rows.push_back(to_row(std::move(record)));
  return rows;
}

// The ledger's own heading and closing rows: [date, what, batch, in, out, bal, ref, style].
ReportRow balance_row(std::string date, std::string what, std::int64_t balance, std::string style) {
  // In and out stay empty so that opening stock does not count as a receipt in the totals. The
  // last cell is the row's style, "head" or "total", which ordinary moves leave empty.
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
  // A kind outside the list still gets a row in the ledger, so the running balance stays
  // explained.
  return "Movement";
}

std::string move_document_text(const storage::MoveDocument& document) {
  // Both are needed. An entity without a number is a move whose document was not found, and it
  // gets no text instead of a half-made one.
  if (!document.entity || !document.number) return "";
  const std::string& entity = *document.entity;
  const std::string& number = *document.number;
  const std::string party = document.party.value_or("");
  // For a bill the party is optional, and without one the separator goes as well: "Bill B-7", or
  // "Bill B-7 · Meena".
  if (entity == "sales") return party.empty() ? "Bill " + number : "Bill " + number + " \u00B7 " + party;
  if (entity == "sale_returns") return "Return " + number;
  if (entity == "stock_counts") return "Count " + number;
  // Tests for an absent party, not an empty one, and must come after the kinds that need none. A
  // purchase with an empty supplier name still gives "GRN G-4 · ", while one with no party at all
  // gives "". This matches `kMoveReferenceSql`, where a NULL name makes the joined text NULL and
  // coalesce turns it into ''.
  if (!document.party) return "";
  if (entity == "purchases") return "GRN " + number + " \u00B7 " + party;
  if (entity == "purchase_returns") return "Debit note " + number + " \u00B7 " + party;
  return "";
}

// The context goes unused because the report shows the stock as it stands now, whatever the range.
// Batches without a cost add 0 to the cost column and set the flag: 25 tablets at 600 and 10 of
// unknown cost give 15000.
AppResult<ReportResult> stock_value(storage::Db& db, const ReportContext&) {
  auto medicines = read_or_map(storage::load_stock_value(db));
  if (!medicines) return std::unexpected(std::move(medicines).error());
  return with_note(report_result("stock_value",
                                 {report_column("name", "Medicine", Text), report_column("rack", "Rack", Text),
                                  report_column("units", "Units", Int), report_column("mrp", "Value at MRP", Money),
                                  report_column("cost", "Value at cost", Money), report_column("flag", "", Text)},
                                 stock_rows(std::move(*medicines), [](storage::StockValueRow m) -> ReportRow {
                                   return report_row(std::move(m.name), std::move(m.rack), m.units, m.mrp, m.cost,
                                                     std::string(m.unknown_costs > 0 ? "Some cost unknown" : ""));
                                 })),
                   "Expired stock still on the shelf is included.");
}

// The last day counts: with 30 days, a batch expiring in exactly 30 is listed and one in 31 is
// not. Batches already expired are listed too, with negative days left.
AppResult<ReportResult> near_expiry(storage::Db& db, const ReportContext& context) {
  const std::string limit = shifted_date(context.today, context.params.days);
  auto batches = read_or_map(storage::load_near_expiry(db, limit, context.today));
  if (!batches) return std::unexpected(std::move(batches).error());
  // Days left is kept out of the totals, since a sum of days over batches means nothing.
  return report_result("near_expiry",
                       {report_column("name", "Medicine", Text), report_column("batch", "Batch", Text),
                        report_column("expiry", "Expiry", Date), untotalled("left", "Days left", Int),
                        report_column("units", "Units", Int), report_column("mrp", "Value at MRP", Money),
                        report_column("cost", "Value at cost", Money), report_column("supplier", "Bought from", Text)},
                       stock_rows(std::move(*batches), [](storage::NearExpiryRow b) -> ReportRow {
                         // Each row is one batch, so an unknown cost can be left blank here, where
                         // `stock_value` has to sum over batches and raise a flag.
                         return report_row(std::move(b.name), std::move(b.batch_no), std::move(b.expiry),
                                           optional_int_cell(b.days_left), b.units, b.mrp, optional_int_cell(b.cost),
                                           std::move(b.supplier_name));
                       }));
}

AppResult<ReportResult> slow_movers(storage::Db& db, const ReportContext& context) {
  // Widened to a signed 64-bit value before the minus, so the negation cannot wrap in a narrower
  // type. A medicine last sold on the cut-off day itself is not slow: sold 10 days ago, it is
  // listed for 9 days but not for 10.
  const std::string cut_off = shifted_date(context.today, -static_cast<std::int64_t>(context.params.days));
  auto medicines = read_or_map(storage::load_slow_movers(db, cut_off));
  if (!medicines) return std::unexpected(std::move(medicines).error());
  return report_result("slow_movers",
                       {report_column("name", "Medicine", Text), report_column("rack", "Rack", Text),
                        report_column("units", "Units in stock", Int), report_column("mrp", "Value at MRP", Money),
                        report_column("last", "Last sold", Date)},
                       stock_rows(std::move(*medicines), [](storage::SlowMoverRow m) -> ReportRow {
                         // A medicine with no recorded sale gets an empty date cell.
                         return report_row(std::move(m.name), std::move(m.rack), m.units, m.mrp,
                                           m.last_sold ? ReportCell{std::move(*m.last_sold)} : ReportCell{});
                       }));
}

// The opening balance is the sum of what came before the range; each move is then added in turn,
// so every row shows the stock after it. Any of the three loads can fail, and then no part of the
// ledger is returned.
AppResult<ReportResult> stock_ledger(storage::Db& db, const ReportContext& context) {
  const ReportParams& params = context.params;
  // Without a medicine the id is an empty string, and the loads below are run with that.
  const std::string medicine = params.medicine_id ? params.medicine_id->text() : std::string();
  // Moves are stamped in milliseconds while the report is asked for in Indian calendar days, so
  // the dates are turned into midnights in IST. The same instant ends the opening sum and starts
  // the list of moves; two different limits would lose or double a move.
  const std::int64_t from_ms = ist_midnight_ms(params.from);
  auto opening = read_or_map(storage::load_units_before(db, medicine, from_ms));
  if (!opening) return std::unexpected(std::move(opening).error());
  // The upper limit is the midnight after the last day, so moves made at any hour of that day are
  // included.
  auto moves = read_or_map(storage::load_medicine_moves(db, medicine, from_ms, ist_midnight_ms(day_after(params.to))));
  if (!moves) return std::unexpected(std::move(moves).error());

  // With 50 on hand, a sale of 12 and a write-off of 5, the balance column reads 50, 38, 33 and
  // 33.
  std::int64_t balance = *opening;
  std::vector<ReportRow> rows;
  // Two more than the moves, for the opening and closing rows, which are written even when there
  // are no moves.
  rows.reserve(moves->size() + 2);
  rows.push_back(balance_row(params.from, "Opening balance", balance, "head"));
  for (storage::LedgerMove& move : *moves) {
    // The stored quantity is signed: positive brings stock in, negative takes it out.
    const std::int64_t qty = move.qty_units;
    balance += qty;
    // The sign picks the column and the out column shows the amount without its minus, so -12
    // appears as 12 under Out. A zero quantity leaves both empty. The reference joins the document
    // text and the reason, skipping whichever is empty.
    rows.push_back(report_row(std::move(move.date), std::string(movement_label(move.kind)), std::move(move.batch_no),
                              qty > 0 ? ReportCell{qty} : ReportCell{}, qty < 0 ? ReportCell{-qty} : ReportCell{},
                              balance, join_non_empty({move_document_text(move.document), std::move(move.reason)}),
                              std::string()));
  }
  rows.push_back(balance_row(params.to, "Closing balance", balance, "total"));

  // The balance is a running figure and is left out of the totals, while In and Out are summed.
  // The style column has no heading and must stay last to match `balance_row`.
  ReportResult result = report_result(
      "stock_ledger",
      {report_column("date", "Date", Date), report_column("what", "Movement", Text), report_column("batch", "Batch", Text),
       report_column("in", "In", Int), report_column("out", "Out", Int), untotalled("bal", "Balance", Int),
       report_column("ref", "Reference", Text), report_column("style", "", Text)},
      std::move(rows));
  // Two layers: the outer result can hold an error, which ends the report, and the inner optional
  // is empty when no name is found, which only leaves the subtitle without one.
  auto name = read_or_map(storage::load_medicine_name(db, medicine));
  if (!name) return std::unexpected(std::move(name).error());
  result.subtitle = fmt::format("{} \u00B7 {} to {} \u00B7 loose units", name->value_or(""), params.from, params.to);
  return result;
}

// Uses the same IST day limits as the ledger, so a write-off falls on the same date in both
// reports.
AppResult<ReportResult> write_offs(storage::Db& db, const ReportContext& context) {
  const ReportParams& params = context.params;
  auto moves = read_or_map(
      storage::load_write_offs(db, ist_midnight_ms(params.from), ist_midnight_ms(day_after(params.to))));
  if (!moves) return std::unexpected(std::move(moves).error());
  return report_result("write_offs",
                       {report_column("date", "Date", Date), report_column("name", "Medicine", Text),
                        report_column("batch", "Batch", Text), report_column("expiry", "Expiry", Date),
                        report_column("units", "Units", Int), report_column("mrp", "Value at MRP", Money),
                        report_column("cost", "Value at cost", Money), report_column("reason", "Reason", Text),
                        report_column("by", "By", Text)},
                       stock_rows(std::move(*moves), [](storage::WriteOffRow w) -> ReportRow {
                         // Nine cells in column order; an unknown cost is left blank and so adds
                         // nothing to the total.
                         return {std::move(w.date),   std::move(w.name), std::move(w.batch_no),
                                 std::move(w.expiry), w.units,           w.mrp,
                                 optional_int_cell(w.cost), std::move(w.reason), std::move(w.by)};
                       }));
}

}  // namespace rv::app
