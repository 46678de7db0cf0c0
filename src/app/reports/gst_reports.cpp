// The GST group: the GSTR-1 working tables, the GSTR-3B summary and CMP-08.
#include <fmt/format.h>

#include "app/reports/gst_sums.hpp"
#include "app/reports/report_builders.hpp"
#include "domain/money.hpp"

namespace rv::app {
namespace {

using enum ColumnKind;

void add_tax_columns(std::vector<ReportColumn>& columns) {
  columns.push_back(report_column("taxable", "Taxable value", Money));
  columns.push_back(report_column("igst", "IGST", Money));
  columns.push_back(report_column("cgst", "CGST", Money));
  columns.push_back(report_column("sgst", "SGST", Money));
}

std::vector<ReportRow> b2cs_report_rows(std::vector<ReportRow> rows, std::string_view state_code) {
  for (ReportRow& row : rows) {
    row[0] = std::string(cell_text(row[0]) == "inter" ? "Inter-state" : "Intra-state");
    row[1] = place_of_supply_text(row[1], state_code);
  }
  return rows;
}

}  // namespace

AppResult<ReportResult> gstr1_documents_report(storage::Db& db, const ReportContext& context) {
  const bool notes = context.key == "gstr1_cdnr";
  const std::string_view condition = context.key == "gstr1_b2cl" ? kLargeB2cSql : "o.gstin <> ''";
  auto rows = query_cells(
      db,
      outward_query(fmt::format(
          "SELECT o.doc_id, o.gstin, o.party, o.no, o.d, o.doc_total, o.st, o.gst_bp, sum(o.taxable), sum(o.igst),\n"
          "  sum(o.cgst), sum(o.sgst)\n"
          "FROM o WHERE o.kind = '{}' AND o.supply <> 'no_tax' AND {}\n"
          "GROUP BY o.doc_id, o.gst_bp ORDER BY o.d, o.no, o.gst_bp",
          notes ? "return" : "sale", condition)),
      range_values(context.params));
  if (!rows) return std::unexpected(std::move(rows).error());
  for (ReportRow& row : *rows) row[6] = place_of_supply_text(row[6], context.settings.state_code);
  std::vector<ReportColumn> columns{untotalled("id", "", Text),
                                    report_column("gstin", "GSTIN of buyer", Text),
                                    report_column("party", "Name", Text),
                                    report_column("no", notes ? "Note no." : "Invoice no.", Text),
                                    report_column("date", "Date", Date),
                                    untotalled("value", "Document value", Money),
                                    report_column("pos", "Place of supply", Text),
                                    report_column("rate", "Rate", Pct)};
  add_tax_columns(columns);
  ReportResult result = report_result(std::string(context.key), std::move(columns), std::move(*rows));
  if (!notes) result.link = "bill";
  return result;
}

AppResult<ReportResult> gstr1_b2cs(storage::Db& db, const ReportContext& context) {
  auto rows = query_cells(db, b2cs_query(), {context.params.from, context.params.to, context.settings.state_code});
  if (!rows) return std::unexpected(std::move(rows).error());
  std::vector<ReportColumn> columns{report_column("type", "Supply type", Text),
                                    report_column("pos", "Place of supply", Text), report_column("rate", "Rate", Pct)};
  add_tax_columns(columns);
  return with_note(report_result("gstr1_b2cs", std::move(columns),
                                 b2cs_report_rows(std::move(*rows), context.settings.state_code)),
                   "Returns from unregistered buyers are netted off here.");
}

AppResult<ReportResult> gstr1_hsn(storage::Db& db, const ReportContext& context) {
  return query_report(
      db,
      {"gstr1_hsn",
       {report_column("section", "Table", Text), report_column("hsn", "HSN", Text),
        report_column("desc", "Description", Text), report_column("rate", "Rate", Pct),
        report_column("qty", "Quantity (units)", Int), report_column("value", "Total value", Money),
        report_column("taxable", "Taxable value", Money), report_column("igst", "IGST", Money),
        report_column("cgst", "CGST", Money), report_column("sgst", "SGST", Money)},
       "Quantity is in loose units (UQC: NOS). Lines without an HSN show blank \u2014 add codes on the medicines "
       "before filing."},
      outward_query("SELECT CASE WHEN o.gstin <> '' THEN 'B2B' ELSE 'B2C' END, o.hsn, min(o.name), o.gst_bp,\n"
                    "  sum(o.sg * o.units), sum(o.sg * o.total), sum(o.sg * o.taxable), sum(o.sg * o.igst),\n"
                    "  sum(o.sg * o.cgst), sum(o.sg * o.sgst)\n"
                    "FROM o WHERE o.supply <> 'no_tax'\n"
                    "GROUP BY 1, o.hsn, o.gst_bp ORDER BY 1, o.hsn, o.gst_bp"),
      range_values(context.params));
}

AppResult<ReportResult> gstr1_exempt(storage::Db& db, const ReportContext& context) {
  return query_report(
      db,
      {"gstr1_exempt",
       {report_column("type", "Supply", Text), report_column("to", "Buyer", Text),
        report_column("value", "Nil-rated value", Money)}},
      outward_query("SELECT CASE WHEN o.supply = 'inter' THEN 'Inter-state' ELSE 'Intra-state' END,\n"
                    "  CASE WHEN o.gstin <> '' THEN 'To registered' ELSE 'To unregistered' END, sum(o.sg * o.taxable)\n"
                    "FROM o WHERE o.gst_bp = 0 OR o.supply = 'no_tax'\n"
                    "GROUP BY 1, 2 ORDER BY 1, 2"),
      range_values(context.params));
}

AppResult<ReportResult> gstr1_docs(storage::Db& db, const ReportContext& context) {
  return query_report(
      db,
      {"gstr1_docs",
       {report_column("type", "Document", Text), report_column("from", "From", Text),
        report_column("to", "To", Text), report_column("total", "Total", Int),
        report_column("cancelled", "Cancelled", Int), report_column("net", "Net issued", Int)}},
      "SELECT * FROM (\n"
      "  SELECT 'Invoices for outward supply', min(bill_no), max(bill_no), count(*),\n"
      "    sum(status = 'cancelled'), count(*) - sum(status = 'cancelled')\n"
      "  FROM sales WHERE bill_date BETWEEN ?1 AND ?2 AND deleted_at IS NULL GROUP BY fy HAVING count(*) > 0)\n"
      "UNION ALL SELECT * FROM (\n"
      "  SELECT 'Credit notes', min(return_no), max(return_no), count(*), 0, count(*)\n"
      "  FROM sale_returns WHERE return_date BETWEEN ?1 AND ?2 AND deleted_at IS NULL GROUP BY fy HAVING count(*) > 0)",
      range_values(context.params));
}

AppResult<ReportResult> gstr3b_report(storage::Db& db, const ReportContext& context) {
  auto sums = gst_sums(db, context.params.from, context.params.to);
  if (!sums) return std::unexpected(std::move(sums).error());
  const auto row = [](std::string section, std::string what, const TaxSums& t) {
    return summary_row(std::move(section), std::move(what), t.taxable, t.igst, t.cgst, t.sgst);
  };
  std::vector<ReportRow> rows{
      row("3.1(a)", "Outward taxable supplies (net of returns)", sums->outward),
      row("3.1(c)", "Nil-rated supplies", sums->nil_rated),
      row("4(A)(5)", "Input tax credit \u2014 purchases (net of debit notes)", sums->itc),
      row("6.1", "Tax payable after ITC (negative = carried forward)", sums->payable),
  };
  return with_note(
      report_result("gstr3b",
                    {report_column("section", "Section", Text), report_column("what", "Details", Text),
                     untotalled("taxable", "Taxable value", Money), untotalled("igst", "IGST", Money),
                     untotalled("cgst", "CGST", Money), untotalled("sgst", "SGST", Money)},
                    std::move(rows)),
      "A working summary for your accountant. Purchases are counted by received date; ITC eligibility (supplier "
      "filing in GSTR-2B) must be checked before filing.");
}

AppResult<ReportResult> cmp08_report(storage::Db& db, const ReportContext& context) {
  const ReportParams& p = context.params;
  auto turnover = query_scalar(
      db, p.from, p.to,
      "SELECT coalesce((SELECT sum(grand_total - round_off) FROM sales\n"
      "                 WHERE bill_date BETWEEN ?1 AND ?2 AND status = 'posted' AND deleted_at IS NULL), 0)\n"
      "     - coalesce((SELECT sum(total - round_off) FROM sale_returns\n"
      "                 WHERE return_date BETWEEN ?1 AND ?2 AND deleted_at IS NULL), 0)");
  if (!turnover) return std::unexpected(std::move(turnover).error());
  // 1 % of turnover, half central and half state, each rounded half away from zero.
  const domain::Int128 scaled = static_cast<domain::Int128>(*turnover) * 50;
  const std::int64_t central =
      static_cast<std::int64_t>((scaled >= 0 ? scaled + 5000 : scaled - 5000) / 10000);
  auto bought = query_cells(db,
                            "SELECT sum(taxable), sum(cgst + sgst + igst) FROM purchases\n"
                            "WHERE received_date BETWEEN ?1 AND ?2 AND status = 'posted' AND deleted_at IS NULL\n"
                            "  AND supplier_gstin <> ''",
                            range_values(p));
  if (!bought) return std::unexpected(std::move(bought).error());
  const ReportRow none{ReportCell{}, ReportCell{}};
  const ReportRow& b = bought->empty() ? none : bought->front();
  std::vector<ReportRow> rows{
      label_value_row("Outward supplies", ReportCell{}, "head"),
      label_value_row("Turnover (bills less returns)", *turnover, ""),
      label_value_row("Composition rate 1%", ReportCell{}, ""),
      label_value_row("Central tax (CGST)", central, ""),
      label_value_row("State tax (SGST)", central, ""),
      label_value_row("Tax to pay with CMP-08", 2 * central, "total"),
      label_value_row("Purchases from registered suppliers (for GSTR-4)", ReportCell{}, "head"),
      label_value_row("Value before tax", cell_int(b[0]), ""),
      label_value_row("GST paid to suppliers (not claimable)", cell_int(b[1]), ""),
  };
  return with_note(report_result("cmp08",
                                 {report_column("what", "", Text), untotalled("amount", "Amount", Money),
                                  report_column("style", "", Text)},
                                 std::move(rows)),
                   "Paid from the shop's own money \u2014 never collected from customers. CMP-08 is due by the 18th "
                   "after each quarter; GSTR-4 once a year.");
}

}  // namespace rv::app
