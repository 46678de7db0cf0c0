// The Money group (takings by mode, khata dues, supplier dues) and the Purchases group (the
// register of supplier bills, per supplier, per medicine, debit notes).
#include "app/base/mapped.hpp"
#include "app/reports/report_builders.hpp"
#include "storage/reports/money_report_rows.hpp"
#include "storage/reports/purchase_report_rows.hpp"

namespace rv::app {
namespace {

using enum ColumnKind;

// A missing value becomes a default-made cell, not a cell holding empty text. The two differ to
// whoever reads the row: the tests print the missing one as "~".
ReportCell optional_text_cell(std::optional<std::string> text) {
  return text ? ReportCell{std::move(*text)} : ReportCell{};
}

// The report of the records, each made a row by `to_row`.
template <class Record, class ToRow>
ReportResult money_table(std::vector<Record> records, std::string key, std::vector<ReportColumn> columns,
                         std::string link, ToRow&& to_row) {
  // Cells meet their columns by position alone, so the row that to_row returns must list its
  // values in the same order as `columns`. Adding or moving a column means changing both the
  // column list and the lambda of that report.
  std::vector<ReportRow> rows;
  rows.reserve(records.size());
  // The record is handed over as an rvalue and the lambdas take it by value, so their texts can be
  // moved on into the cells. The records are spent after this loop and must not be read again.
  for (Record& record : records) rows.push_back(to_row(std::move(record)));
  return with_link(report_result(std::move(key), std::move(columns), std::move(rows)), std::move(link));
}

}  // namespace

// One row per day that the loader returns. Takings, khata collections and refunds sit in separate
// columns of the same row, so a day with nothing but a collection still has its row, with 0 for
// the modes.
AppResult<ReportResult> payment_mix(storage::Db& db, const ReportContext& context) {
  auto records = read_or_map(storage::load_payment_mix_days(db, context.params.from, context.params.to));
  // A failed load leaves here with its mapped error, before any table is built. An empty period is
  // no failure: it gives a table with its columns and no rows.
  if (!records) return std::unexpected(std::move(records).error());
  return money_table(std::move(*records), "payment_mix",
                     {report_column("date", "Date", Date), report_column("cash", "Cash", Money),
                      report_column("upi", "UPI", Money), report_column("card", "Card", Money),
                      report_column("credit", "On khata", Money), report_column("collected", "Khata collected", Money),
                      report_column("refunded", "Refunded", Money)},
                     "", [](storage::PaymentMixDay d) -> ReportRow {
                       // Amounts go in as the whole numbers the loader gave, with no scaling here.
                       // The Money kind on the column is what marks them as amounts.
                       return {std::move(d.date), d.cash, d.upi, d.card, d.credit, d.collected, d.refunded};
                     });
}

// The context is unnamed because the period plays no part: dues are what is owed over the whole
// ledger as it stands, so choosing other dates leaves this report the same.
AppResult<ReportResult> khata_dues(storage::Db& db, const ReportContext&) {
  auto records = read_or_map(storage::load_khata_dues(db));
  if (!records) return std::unexpected(std::move(records).error());
  // The id column has an empty title and is there beside the "customer" link. The credit limit is
  // kept out of the totals, since limits added across customers say nothing about what is owed;
  // "due" is totalled.
  return money_table(std::move(*records), "khata_dues",
                     {untotalled("id", "", Text), report_column("name", "Customer", Text),
                      report_column("phone", "Phone", Text), report_column("due", "Owes", Money),
                      untotalled("limit", "Credit limit", Money), report_column("last_bill", "Last bill", Date),
                      report_column("last_paid", "Last paid", Date)},
                     "customer", [](storage::KhataDue d) -> ReportRow {
                       // The row is built through report_row, which moves the texts in, where a
                       // braced list would copy them. A customer without a bill or a payment gets
                       // empty cells for those dates.
                       return report_row(std::move(d.customer_id), std::move(d.name), std::move(d.phone), d.due,
                                         d.credit_limit, optional_text_cell(std::move(d.last_bill)),
                                         optional_text_cell(std::move(d.last_paid)));
                     });
}

// Like the khata dues, this takes no period and shows the balances as they stand. Credit days are
// a term of each supplier, not a quantity, so they are left untotalled.
AppResult<ReportResult> supplier_dues(storage::Db& db, const ReportContext&) {
  auto records = read_or_map(storage::load_supplier_dues(db));
  if (!records) return std::unexpected(std::move(records).error());
  return money_table(std::move(*records), "supplier_dues",
                     {untotalled("id", "", Text), report_column("name", "Supplier", Text),
                      report_column("phone", "Phone", Text), report_column("due", "Owed", Money),
                      untotalled("days", "Credit days", Int), report_column("last_paid", "Last paid", Date)},
                     "supplier", [](storage::SupplierDue d) -> ReportRow {
                       // The last payment date is optional and goes through optional_text_cell, so
                       // a supplier who was never paid shows an empty cell.
                       return {std::move(d.supplier_id), std::move(d.name), std::move(d.phone), d.due,
                               d.credit_days, optional_text_cell(std::move(d.last_paid))};
                     });
}

// Lists bills by the period asked for, cancelled ones included, so a GRN number does not drop out
// of the register. The invoice date is a column of its own beside the received date.
AppResult<ReportResult> purchase_register(storage::Db& db, const ReportContext& context) {
  auto records = read_or_map(storage::load_purchase_register(db, context.params.from, context.params.to));
  if (!records) return std::unexpected(std::move(records).error());
  return money_table(std::move(*records),
                     "purchase_register",
                     {untotalled("id", "", Text), report_column("grn", "GRN", Text),
                      report_column("date", "Received", Date), report_column("inv", "Invoice no.", Text),
                      report_column("inv_date", "Invoice date", Date), report_column("supplier", "Supplier", Text),
                      report_column("gstin", "GSTIN", Text), report_column("taxable", "Taxable", Money),
                      report_column("gst", "GST", Money), report_column("total", "Total", Money),
                      report_column("status", "Status", Text)},
                     "purchase", [](storage::PurchaseRegisterRow p) -> ReportRow {
                       // A cancelled bill is marked in the last cell and its amounts are passed on
                       // unchanged from the loader. The loader gives them as 0, as the test pins
                       // down, and so the column totals are not raised by bills that no longer
                       // count.
                       return {std::move(p.purchase_id),   std::move(p.grn_no),        std::move(p.received_date),
                               std::move(p.invoice_no),    std::move(p.invoice_date),  std::move(p.supplier_name),
                               std::move(p.supplier_gstin), p.taxable,                 p.gst,
                               p.total,                    std::string(p.cancelled ? "Cancelled" : "")};
                     });
}

// A supplier with returns but no bills in the period still has a row. With 0 bought and 3000
// returned its net is -3000, so net can be negative.
AppResult<ReportResult> purchase_by_supplier(storage::Db& db, const ReportContext& context) {
  auto records = read_or_map(storage::load_purchases_by_supplier(db, context.params.from, context.params.to));
  if (!records) return std::unexpected(std::move(records).error());
  return money_table(std::move(*records),
                     "purchase_by_supplier",
                     {untotalled("id", "", Text), report_column("supplier", "Supplier", Text),
                      report_column("bills", "Bills", Int), report_column("taxable", "Taxable", Money),
                      report_column("gst", "GST", Money), report_column("total", "Bought", Money),
                      report_column("returned", "Returned", Money), report_column("net", "Net", Money)},
                     "supplier", [](storage::SupplierPurchases s) -> ReportRow {
                       // The supplier name is optional in this record, unlike in the register
                       // above, and a missing one becomes an empty cell. Net arrives from the
                       // loader and is not worked out here.
                       return {std::move(s.supplier_id), optional_text_cell(std::move(s.name)), s.bills, s.taxable,
                               s.gst, s.bought, s.returned, s.net};
                     });
}

// Paid packs and free packs are separate columns, while units count both: 10 packs and 2 free of a
// 10-unit pack come to 120 units. There is no id column and the link is empty.
AppResult<ReportResult> purchase_by_item(storage::Db& db, const ReportContext& context) {
  auto records = read_or_map(storage::load_purchases_by_medicine(db, context.params.from, context.params.to));
  if (!records) return std::unexpected(std::move(records).error());
  return money_table(std::move(*records),
                     "purchase_by_item",
                     {report_column("name", "Medicine", Text), report_column("bills", "Bills", Int),
                      report_column("packs", "Packs", Int), report_column("free", "Free packs", Int),
                      report_column("units", "Units in", Int), report_column("taxable", "Value before tax", Money)},
                     "", [](storage::MedicinePurchases m) -> ReportRow {
                       return {std::move(m.name), m.bills, m.packs, m.free_packs, m.units, m.taxable};
                     });
}

AppResult<ReportResult> debit_notes(storage::Db& db, const ReportContext& context) {
  auto records = read_or_map(storage::load_debit_notes(db, context.params.from, context.params.to));
  if (!records) return std::unexpected(std::move(records).error());
  return money_table(std::move(*records), "debit_notes",
                     {untotalled("id", "", Text), report_column("no", "Debit note", Text),
                      report_column("date", "Date", Date), report_column("supplier", "Supplier", Text),
                      report_column("reason", "Reason", Text), report_column("items", "Items", Int),
                      report_column("total", "Value", Money), report_column("credit", "Credit note", Text)},
                     "preturn", [](storage::DebitNoteRow r) -> ReportRow {
                       // Three states come from two fields. Not credited gives "Waiting", whatever
                       // the reference holds; credited without a reference gives "Received";
                       // credited with CN-77 gives "Received · CN-77". The reference is read here,
                       // before the row below takes the record's other texts.
                       std::string credit = !r.credited              ? std::string("Waiting")
                                            : r.credit_ref.empty()   ? std::string("Received")
                                                                     : "Received \u00B7 " + r.credit_ref;
                       return {std::move(r.return_id), std::move(r.dn_no),  std::move(r.return_date),
                               std::move(r.supplier_name), std::move(r.reason), r.items,
                               r.total,                std::move(credit)};
                     });
}

}  // namespace rv::app
