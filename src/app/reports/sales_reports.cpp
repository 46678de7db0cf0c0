// The Sales group: bills, days, medicines, margin, customers, prescribers, staff and returns.
#include "app/base/mapped.hpp"
#include "app/reports/report_builders.hpp"
#include "domain/money.hpp"
#include "storage/reports/sales_report_rows.hpp"

namespace rv::app {
namespace {

using enum ColumnKind;

// A sales report of the records, each made a row by `to_row`.
template <class Record, class ToRow>
ReportResult sales_table(std::vector<Record> records, std::string key, std::vector<ReportColumn> columns,
                         ToRow&& to_row) {
  // Owns the records, since the vector comes in by value, so each one can be moved into its row
  // without copying its strings. Rows keep the order in which storage returned the records. An
  // empty vector gives a report with no rows, not an error. `to_row` may be a lambda or a plain
  // function, as `margin_row` is.
  std::vector<ReportRow> rows;
  rows.reserve(records.size());
  for (Record& record : records) rows.push_back(to_row(std::move(record)));
  return report_result(std::move(key), std::move(columns), std::move(rows));
}

// -> [name, units, sale, cost, margin, pct, flag]
ReportRow margin_row(storage::MedicineMargin m) {
  // Goes negative when the medicine sold below cost; nothing here clamps it.
  const std::int64_t margin = m.sale - m.cost;
  // Hundredths of a percent: sale 12000 and cost 7200 give margin 4800, and 4800 * 10000 / 12000 =
  // 4000, which is 40.00 %. The product is taken in 128 bits because a large margin times 10000
  // could overflow 64 bits. Division drops the remainder, so 1 on 3 gives 3333. A sale of zero or
  // less gives 0, which also keeps the division from a zero divisor.
  const std::int64_t pct =
      m.sale > 0 ? static_cast<std::int64_t>(static_cast<domain::Int128>(margin) * 10000 / m.sale) : 0;
  // One unknown cost is enough to flag the row. The margin is still computed from the costs that
  // are known, so a flagged row can look better than it is: sale 2000 with cost 0 shows 100 %.
  std::string flag = m.unknown_costs > 0 ? "Some cost unknown" : "";
  return report_row(std::move(m.name), m.units, m.sale, m.cost, margin, pct, std::move(flag));
}

// "cash" -> "CASH"
std::string refund_mode_label(std::string mode) {
  // Changes the ASCII letters a to z alone, whatever the locale; digits, signs and the bytes of
  // non-ASCII text pass through as they are.
  for (char& c : mode) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  return mode;
}

}  // namespace

// Lists the bills of the range one by one. Cancelled bills stay in the list so the run of bill
// numbers has no gap, marked in the last column.
AppResult<ReportResult> sales_register(storage::Db& db, const ReportContext& context) {
  auto bills = read_or_map(storage::load_sales_register(db, context.params.from, context.params.to));
  // A failed load leaves here with its error, before any table is built. Past this check the value
  // is present, so it may be dereferenced and moved from.
  if (!bills) return std::unexpected(std::move(bills).error());
  // Cells are matched to columns by position alone: twelve columns here, twelve cells in the
  // lambda. A column added, dropped or moved needs the same change in both. The first column has
  // no heading and carries the sale id that goes with the "bill" link; `untotalled` keeps it out
  // of the totals.
  return with_link(
      sales_table(std::move(*bills), "sales_register",
                  {untotalled("id", "", Text), report_column("no", "Bill no.", Text),
                   report_column("date", "Date", Date), report_column("party", "Customer / patient", Text),
                   report_column("gstin", "GSTIN", Text), report_column("items", "Items", Int),
                   report_column("taxable", "Taxable", Money), report_column("gst", "GST", Money),
                   report_column("total", "Bill total", Money), report_column("paid", "Paid", Money),
                   report_column("credit", "On khata", Money), report_column("status", "Status", Text)},
                  [](storage::SalesRegisterRow b) -> ReportRow {
                    // The explicit std::string makes the status a text cell instead of handing on
                    // a bare char pointer.
                    return report_row(std::move(b.sale_id), std::move(b.bill_no), std::move(b.bill_date),
                                      std::move(b.party), std::move(b.customer_gstin), b.items, b.taxable, b.gst,
                                      b.total, b.paid, b.credit, std::string(b.cancelled ? "Cancelled" : ""));
                  }),
      "bill");
}

// A day may appear for its returns alone: no bills and a return of 3000 gives net sales of -3000.
// The net figure comes ready from storage and is not worked out again here.
AppResult<ReportResult> sales_by_day(storage::Db& db, const ReportContext& context) {
  auto days = read_or_map(storage::load_sales_days(db, context.params.from, context.params.to));
  if (!days) return std::unexpected(std::move(days).error());
  return sales_table(std::move(*days), "sales_by_day",
                     {report_column("date", "Date", Date), report_column("bills", "Bills", Int),
                      report_column("sales", "Sales", Money), report_column("returns", "Returns", Int),
                      report_column("returned", "Returned value", Money), report_column("net", "Net sales", Money)},
                     [](storage::SalesDay d) -> ReportRow {
                       return {std::move(d.date), d.bills, d.sales, d.returns, d.returned, d.net};
                     });
}

// Units sold are shown before returns and the returned units beside them, while the value is
// already net: 15 sold and 3 back at 1000 each show as 15, 3 and 12000.
AppResult<ReportResult> sales_by_item(storage::Db& db, const ReportContext& context) {
  auto medicines = read_or_map(storage::load_sales_by_medicine(db, context.params.from, context.params.to));
  if (!medicines) return std::unexpected(std::move(medicines).error());
  return with_note(
      sales_table(std::move(*medicines), "sales_by_item",
                  {report_column("name", "Medicine", Text), report_column("maker", "Maker", Text),
                   report_column("bills", "Bills", Int), report_column("units", "Units sold", Int),
                   report_column("returned", "Units returned", Int), report_column("value", "Net value", Money)},
                  [](storage::MedicineSales m) -> ReportRow {
                    return report_row(std::move(m.name), std::move(m.maker), m.bills, m.units, m.returned_units, m.value);
                  }),
      "Units are loose units (tablets, ml). Returns are taken off the bill they came back on.");
}

// Here units, sale and cost are all net of returns, unlike the units sold in `sales_by_item`: 15
// sold with 3 back counts as 12. The derived figures and the flag come from `margin_row`, whose
// cell order must follow the columns below.
AppResult<ReportResult> margin_report(storage::Db& db, const ReportContext& context) {
  auto margins = read_or_map(storage::load_margins(db, context.params.from, context.params.to));
  if (!margins) return std::unexpected(std::move(margins).error());
  return with_note(
      sales_table(std::move(*margins), "margin",
                  {report_column("name", "Medicine", Text), report_column("units", "Units", Int),
                   report_column("sale", "Sales before tax", Money), report_column("cost", "Cost", Money),
                   report_column("margin", "Margin", Money), report_column("pct", "Margin %", Pct),
                   report_column("flag", "", Text)},
                  &margin_row),
      "Cost is the purchase rate before GST of the batch sold. Opening stock entered without a cost counts as "
      "zero cost.");
}

// Billed and put on khata belong to the range, but the due amount is the customer's present
// balance, so it can differ from the credit beside it: 10000 put on khata less a return of 3000
// leaves 7000. It is kept out of the totals row.
AppResult<ReportResult> sales_by_customer(storage::Db& db, const ReportContext& context) {
  auto customers = read_or_map(storage::load_sales_by_customer(db, context.params.from, context.params.to));
  if (!customers) return std::unexpected(std::move(customers).error());
  return with_link(
      sales_table(std::move(*customers), "sales_by_customer",
                  {untotalled("id", "", Text), report_column("name", "Customer", Text),
                   report_column("phone", "Phone", Text), report_column("bills", "Bills", Int),
                   report_column("total", "Billed", Money), report_column("credit", "Put on khata", Money),
                   untotalled("due", "Owes now", Money)},
                  [](storage::CustomerSales c) -> ReportRow {
                    return report_row(std::move(c.customer_id), std::move(c.name), std::move(c.phone), c.bills,
                                      c.billed, c.credit, c.due);
                  }),
      "customer");
}

// Storage has already gathered the bills under each prescriber; one record is one row here.
// Schedule lines count bill lines, not bills, so a bill with one scheduled and one ordinary
// medicine adds 1.
AppResult<ReportResult> sales_by_prescriber(storage::Db& db, const ReportContext& context) {
  auto prescribers = read_or_map(storage::load_sales_by_prescriber(db, context.params.from, context.params.to));
  if (!prescribers) return std::unexpected(std::move(prescribers).error());
  return sales_table(std::move(*prescribers), "sales_by_prescriber",
                     {report_column("doctor", "Doctor", Text), report_column("reg", "Reg. no.", Text),
                      report_column("bills", "Bills", Int), report_column("total", "Billed", Money),
                      report_column("sched", "Schedule lines", Int)},
                     [](storage::PrescriberSales p) -> ReportRow {
                       return {std::move(p.name), std::move(p.reg_no), p.bills, p.billed, p.schedule_lines};
                     });
}

// Cancelled bills have a count of their own and are left out of the bills, billed and cash
// figures. A cashier with one good bill of 5000 and one cancelled bill of 2000 shows 1, 5000, 5000
// and 1.
AppResult<ReportResult> sales_by_user(storage::Db& db, const ReportContext& context) {
  auto users = read_or_map(storage::load_sales_by_user(db, context.params.from, context.params.to));
  if (!users) return std::unexpected(std::move(users).error());
  return sales_table(std::move(*users), "sales_by_user",
                     {report_column("user", "Staff", Text), report_column("bills", "Bills", Int),
                      report_column("total", "Billed", Money), report_column("cash", "Cash", Money),
                      report_column("cancelled", "Cancelled bills", Int)},
                     [](storage::UserSales u) -> ReportRow {
                       // A user without a display name gets a dash, so the sales still show up and
                       // the totals still add up. Calling value_or on the moved optional takes the
                       // string out without a copy.
                       return {std::move(u.display_name).value_or("\u2014"), u.bills, u.billed, u.cash, u.cancelled};
                     });
}

// The first cell is the id of the bill the goods were sold on, not that of the return, which is
// why the link is "bill" here too. The range picks returns by their own date, whatever the date of
// that bill.
AppResult<ReportResult> returns_register(storage::Db& db, const ReportContext& context) {
  auto returns = read_or_map(storage::load_returns_register(db, context.params.from, context.params.to));
  if (!returns) return std::unexpected(std::move(returns).error());
  return with_link(
      sales_table(std::move(*returns), "returns_register",
                  {untotalled("id", "", Text), report_column("no", "Return no.", Text),
                   report_column("date", "Date", Date), report_column("bill", "Bill no.", Text),
                   report_column("party", "Customer", Text), report_column("reason", "Reason", Text),
                   report_column("total", "Value", Money), report_column("refunded", "Refunded", Money),
                   report_column("khata", "Off khata", Money), report_column("mode", "Refund by", Text)},
                  [](storage::ReturnsRegisterRow r) -> ReportRow {
                    // A mode means something only when money was handed back. A return of 3000
                    // taken wholly off the khata has refunded 0 and leaves the cell empty, even if
                    // a mode is stored.
                    std::string mode = r.refunded > 0 ? refund_mode_label(std::move(r.refund_mode)) : std::string();
                    return {std::move(r.sale_id), std::move(r.return_no), std::move(r.return_date),
                            std::move(r.bill_no), std::move(r.party),     std::move(r.reason),
                            r.total,              r.refunded,             r.to_khata,
                            std::move(mode)};
                  }),
      "bill");
}

}  // namespace rv::app
