/*
 * Gives the report builders one common shape: a database and a context go in, and a finished table
 * or an error comes out. That sameness lets the catalogue's entries hold them interchangeably, so
 * a builder with another signature would not fit beside them. Each takes what it needs from the
 * context, such as the period, today's date, the shop settings or the report key. The row template
 * serves builders whose rows carry many texts.
 */
#pragma once
// The report builders the catalogue's entries carry, by group.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/reports/report_catalogue.hpp"
#include "app/reports/report_runner.hpp"
#include "app/reports/report_table.hpp"
#include "app/settings/shop_settings.hpp"

namespace rv::app {

// The cells in order, each moved in: a braced list would copy every text out of its array,
// once per cell of a report that can run to hundreds of thousands of rows.
template <class... Cells>
ReportRow report_row(Cells&&... cells) {
  // The cell count is known from the arguments, so the space is reserved once and no cell is moved
  // again by growth.
  ReportRow row;
  row.reserve(sizeof...(Cells));
  (row.emplace_back(std::forward<Cells>(cells)), ...);
  // Cells stand in argument order, because the comma fold runs from left to right. A named text
  // passed without std::move is copied, so callers must move what they want moved.
  return row;
}

// Sales
AppResult<ReportResult> sales_register(storage::Db& db, const ReportContext& context);
AppResult<ReportResult> sales_by_day(storage::Db& db, const ReportContext& context);
AppResult<ReportResult> sales_by_item(storage::Db& db, const ReportContext& context);
AppResult<ReportResult> margin_report(storage::Db& db, const ReportContext& context);
AppResult<ReportResult> sales_by_customer(storage::Db& db, const ReportContext& context);
AppResult<ReportResult> sales_by_prescriber(storage::Db& db, const ReportContext& context);
AppResult<ReportResult> sales_by_user(storage::Db& db, const ReportContext& context);
AppResult<ReportResult> returns_register(storage::Db& db, const ReportContext& context);
// Money and purchases
AppResult<ReportResult> payment_mix(storage::Db& db, const ReportContext& context);
// Ignores the period: balances are shown as they stand.
AppResult<ReportResult> khata_dues(storage::Db& db, const ReportContext& context);
// Ignores the period in the same way.
AppResult<ReportResult> supplier_dues(storage::Db& db, const ReportContext& context);
// Cancelled bills stay listed and are marked in the status column.
AppResult<ReportResult> purchase_register(storage::Db& db, const ReportContext& context);
AppResult<ReportResult> purchase_by_supplier(storage::Db& db, const ReportContext& context);
AppResult<ReportResult> purchase_by_item(storage::Db& db, const ReportContext& context);
AppResult<ReportResult> debit_notes(storage::Db& db, const ReportContext& context);
// Stock
AppResult<ReportResult> stock_value(storage::Db& db, const ReportContext& context);
AppResult<ReportResult> near_expiry(storage::Db& db, const ReportContext& context);
AppResult<ReportResult> slow_movers(storage::Db& db, const ReportContext& context);
// Depends on the context's today, not on its period.
AppResult<ReportResult> low_stock(storage::Db& db, const ReportContext& context);
AppResult<ReportResult> stock_ledger(storage::Db& db, const ReportContext& context);
AppResult<ReportResult> write_offs(storage::Db& db, const ReportContext& context);
// Registers
AppResult<ReportResult> schedule_register(storage::Db& db, const ReportContext& context);
// Reads movements from the first midnight of the period up to the midnight after its last day, and
// lists them medicine by medicine.
AppResult<ReportResult> x_register(storage::Db& db, const ReportContext& context);
// GST
AppResult<ReportResult> gstr1_documents_report(storage::Db& db, const ReportContext& context);  // b2b, b2cl, cdnr
AppResult<ReportResult> gstr1_b2cs(storage::Db& db, const ReportContext& context);
AppResult<ReportResult> gstr1_hsn(storage::Db& db, const ReportContext& context);
AppResult<ReportResult> gstr1_exempt(storage::Db& db, const ReportContext& context);
AppResult<ReportResult> gstr1_docs(storage::Db& db, const ReportContext& context);
AppResult<ReportResult> gstr3b_report(storage::Db& db, const ReportContext& context);
AppResult<ReportResult> cmp08_report(storage::Db& db, const ReportContext& context);

}  // namespace rv::app
