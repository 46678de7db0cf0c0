// The GST group: the GSTR-1 working tables, the GSTR-3B summary and CMP-08.
#include <fmt/format.h>

#include "app/base/mapped.hpp"
#include "app/reports/gst_sums.hpp"
#include "app/reports/report_builders.hpp"
#include "domain/money.hpp"

namespace rv::app {
namespace {

using enum ColumnKind;

// Appends the money columns in the order in which with_tax_cells fills them: taxable, IGST, CGST,
// SGST. Cells are matched to columns by position, so the two functions must change together, and a
// caller has to push its own leading columns first.
void add_tax_columns(std::vector<ReportColumn>& columns) {
  columns.push_back(report_column("taxable", "Taxable value", Money));
  columns.push_back(report_column("igst", "IGST", Money));
  columns.push_back(report_column("cgst", "CGST", Money));
  columns.push_back(report_column("sgst", "SGST", Money));
}

// The row is taken by value, so a caller can build its leading cells in place and get the same row
// back with the four tax cells at its end.
ReportRow with_tax_cells(ReportRow row, const TaxSums& sums) {
  row.insert(row.end(), {sums.taxable, sums.igst, sums.cgst, sums.sgst});
  return row;
}

}  // namespace

// Serves three report keys with one table. Storage gives one row per document and tax rate, so a
// bill with 5 % and 12 % lines shows as two rows with the same number, date and document value.
AppResult<ReportResult> gstr1_documents_report(storage::Db& db, const ReportContext& context) {
  // The key picks the document set, the heading of the number column and the link. A key other
  // than "gstr1_cdnr" and "gstr1_b2cl" falls through to the registered bills.
  const bool notes = context.key == "gstr1_cdnr";
  const storage::GstDocumentSet set = notes                          ? storage::GstDocumentSet::RegisteredNotes
                                      : context.key == "gstr1_b2cl" ? storage::GstDocumentSet::LargeB2cBills
                                                                    : storage::GstDocumentSet::RegisteredBills;
  auto documents = read_or_map(storage::load_gst_document_rates(db, context.params.from, context.params.to, set));
  if (!documents) return std::unexpected(std::move(documents).error());
  std::vector<ReportRow> rows;
  rows.reserve(documents->size());
  // The loop variable is not const because the texts are moved out of the loaded rows; the
  // documents must not be read again after it.
  for (storage::GstDocumentRate& d : *documents) {
    rows.push_back(with_tax_cells({std::move(d.doc_id), std::move(d.gstin), std::move(d.party), std::move(d.number),
                                   std::move(d.date), d.doc_total,
                                   place_of_supply_text(d.state, context.settings.state_code), d.gst_bp},
                                  d.sums));
  }
  // The document value is left out of the totals because it repeats on each rate row: a bill of
  // 21700 paise at two rates would otherwise count as 43400. The taxable and tax cells are split
  // by rate, so those can be added up.
  std::vector<ReportColumn> columns{untotalled("id", "", Text),
                                    report_column("gstin", "GSTIN of buyer", Text),
                                    report_column("party", "Name", Text),
                                    report_column("no", notes ? "Note no." : "Invoice no.", Text),
                                    report_column("date", "Date", Date),
                                    untotalled("value", "Document value", Money),
                                    report_column("pos", "Place of supply", Text),
                                    report_column("rate", "Rate", Pct)};
  add_tax_columns(columns);
  ReportResult result = report_result(std::string(context.key), std::move(columns), std::move(rows));
  // Only the two bill sets set the link; the notes set leaves it at its default.
  if (!notes) result.link = "bill";
  return result;
}

// One row per group of small sales to unregistered buyers. The shop's own state code goes to the
// loader and to the place of supply text, so both work from the same home state. A supply value
// other than "inter" is labelled intra-state.
AppResult<ReportResult> gstr1_b2cs(storage::Db& db, const ReportContext& context) {
  const std::string& state_code = context.settings.state_code;
  auto groups = read_or_map(storage::load_b2cs_rows(db, context.params.from, context.params.to, state_code));
  if (!groups) return std::unexpected(std::move(groups).error());
  std::vector<ReportRow> rows;
  rows.reserve(groups->size());
  for (const storage::B2csRow& g : *groups) {
    rows.push_back(with_tax_cells({std::string(g.supply == "inter" ? "Inter-state" : "Intra-state"),
                                   place_of_supply_text(g.state, state_code), g.gst_bp},
                                  g.sums));
  }
  std::vector<ReportColumn> columns{report_column("type", "Supply type", Text),
                                    report_column("pos", "Place of supply", Text), report_column("rate", "Rate", Pct)};
  add_tax_columns(columns);
  return with_note(report_result("gstr1_b2cs", std::move(columns), std::move(rows)),
                   "Returns from unregistered buyers are netted off here.");
}

// One row per loaded HSN group, with registered and unregistered buyers told apart in the first
// cell. Six leading cells are followed by the four from with_tax_cells.
AppResult<ReportResult> gstr1_hsn(storage::Db& db, const ReportContext& context) {
  auto codes = read_or_map(storage::load_hsn_rows(db, context.params.from, context.params.to));
  if (!codes) return std::unexpected(std::move(codes).error());
  std::vector<ReportRow> rows;
  rows.reserve(codes->size());
  for (storage::HsnRow& h : *codes) {
    rows.push_back(with_tax_cells({std::string(h.registered ? "B2B" : "B2C"), std::move(h.hsn), std::move(h.name),
                                   h.gst_bp, h.units, h.total},
                                  h.sums));
  }
  // The tax columns are written out here instead of coming from add_tax_columns, so their order
  // has to be kept in step with with_tax_cells by hand.
  return with_note(
      report_result("gstr1_hsn",
                    {report_column("section", "Table", Text), report_column("hsn", "HSN", Text),
                     report_column("desc", "Description", Text), report_column("rate", "Rate", Pct),
                     report_column("qty", "Quantity (units)", Int), report_column("value", "Total value", Money),
                     report_column("taxable", "Taxable value", Money), report_column("igst", "IGST", Money),
                     report_column("cgst", "CGST", Money), report_column("sgst", "SGST", Money)},
                    std::move(rows)),
      "Quantity is in loose units (UQC: NOS). Lines without an HSN show blank \u2014 add codes on the medicines "
      "before filing.");
}

// Nil-rated sales carry no tax, so just the taxable value is shown and the tax cells are left off.
// The two flags give the labels of the first two columns.
AppResult<ReportResult> gstr1_exempt(storage::Db& db, const ReportContext& context) {
  auto groups = read_or_map(storage::load_nil_rated_rows(db, context.params.from, context.params.to));
  if (!groups) return std::unexpected(std::move(groups).error());
  std::vector<ReportRow> rows;
  rows.reserve(groups->size());
  for (const storage::NilRatedRow& g : *groups) {
    rows.push_back({std::string(g.inter_state ? "Inter-state" : "Intra-state"),
                    std::string(g.registered ? "To registered" : "To unregistered"), g.taxable});
  }
  return report_result("gstr1_exempt",
                       {report_column("type", "Supply", Text), report_column("to", "Buyer", Text),
                        report_column("value", "Nil-rated value", Money)},
                       std::move(rows));
}

// Both lists are loaded before a row is made, so a failure in either gives an error and not a
// table with half of the documents.
AppResult<ReportResult> gstr1_docs(storage::Db& db, const ReportContext& context) {
  auto invoices = read_or_map(storage::load_issued_invoices(db, context.params.from, context.params.to));
  if (!invoices) return std::unexpected(std::move(invoices).error());
  auto notes = read_or_map(storage::load_issued_credit_notes(db, context.params.from, context.params.to));
  if (!notes) return std::unexpected(std::move(notes).error());
  std::vector<ReportRow> rows;
  // Moves the first and last numbers out of the ranges it is given, so each list can be added once
  // only. Net issued is worked out here: 5 numbers with 1 cancelled give 4.
  const auto add = [&rows](std::string_view type, std::vector<storage::IssuedRange>& ranges) {
    for (storage::IssuedRange& r : ranges) {
      rows.push_back({std::string(type), std::move(r.first_no), std::move(r.last_no), r.total, r.cancelled,
                      r.total - r.cancelled});
    }
  };
  add("Invoices for outward supply", *invoices);
  add("Credit notes", *notes);
  return report_result("gstr1_docs",
                       {report_column("type", "Document", Text), report_column("from", "From", Text),
                        report_column("to", "To", Text), report_column("total", "Total", Int),
                        report_column("cancelled", "Cancelled", Int), report_column("net", "Net issued", Int)},
                       std::move(rows));
}

// The four rows are there even for a period without sales or purchases, since gst_sums gives sums
// and not a list. Callers and tests can therefore rely on a row's position.
AppResult<ReportResult> gstr3b_report(storage::Db& db, const ReportContext& context) {
  auto sums = gst_sums(db, context.params.from, context.params.to);
  if (!sums) return std::unexpected(std::move(sums).error());
  // Keeps the order of the amounts the same in each row: taxable, IGST, CGST, SGST, matching the
  // columns below.
  const auto row = [](std::string section, std::string what, const TaxSums& t) {
    return summary_row(std::move(section), std::move(what), t.taxable, t.igst, t.cgst, t.sgst);
  };
  std::vector<ReportRow> rows{
      row("3.1(a)", "Outward taxable supplies (net of returns)", sums->outward),
      row("3.1(c)", "Nil-rated supplies", sums->nil_rated),
      row("4(A)(5)", "Input tax credit \u2014 purchases (net of debit notes)", sums->itc),
      row("6.1", "Tax payable after ITC (negative = carried forward)", sums->payable),
  };
  // No column is totalled: the rows mix outward supplies, credit and the payable left after the
  // credit, and their sum would count the same tax more than once.
  return with_note(
      report_result("gstr3b",
                    {report_column("section", "Section", Text), report_column("what", "Details", Text),
                     untotalled("taxable", "Taxable value", Money), untotalled("igst", "IGST", Money),
                     untotalled("cgst", "CGST", Money), untotalled("sgst", "SGST", Money)},
                    std::move(rows)),
      "A working summary for your accountant. Purchases are counted by received date; ITC eligibility (supplier "
      "filing in GSTR-2B) must be checked before filing.");
}

// Builds a statement of labelled lines instead of a table of documents. Turnover is bills less
// returns, so it can be negative when the returns of the period outweigh its bills.
AppResult<ReportResult> cmp08_report(storage::Db& db, const ReportContext& context) {
  const ReportParams& p = context.params;
  auto period = read_or_map(storage::load_composition_sums(db, p.from, p.to));
  if (!period) return std::unexpected(std::move(period).error());
  const std::int64_t turnover = period->turnover;
  // 1 % of turnover, half central and half state, each rounded half away from zero.
  const domain::Int128 scaled = static_cast<domain::Int128>(turnover) * 50;
  // Division cuts towards zero, so half the divisor is added with the sign of the amount. A
  // turnover of 12345 gives 617250, then 622250 / 10000 = 62; a turnover of -100 gives -10000 /
  // 10000 = -1. The 128-bit product cannot overflow for a 64-bit turnover.
  const std::int64_t central =
      static_cast<std::int64_t>((scaled >= 0 ? scaled + 5000 : scaled - 5000) / 10000);
  // The tax to pay is twice the rounded half, so that it agrees with the two lines above it: a
  // turnover of 12345 gives 62 + 62 = 124, where 1 % rounded once would be 123. Heading lines
  // carry an empty cell for the amount.
  std::vector<ReportRow> rows{
      label_value_row("Outward supplies", ReportCell{}, "head"),
      label_value_row("Turnover (bills less returns)", turnover, ""),
      label_value_row("Composition rate 1%", ReportCell{}, ""),
      label_value_row("Central tax (CGST)", central, ""),
      label_value_row("State tax (SGST)", central, ""),
      label_value_row("Tax to pay with CMP-08", 2 * central, "total"),
      label_value_row("Purchases from registered suppliers (for GSTR-4)", ReportCell{}, "head"),
      label_value_row("Value before tax", period->bought_taxable, ""),
      label_value_row("GST paid to suppliers (not claimable)", period->bought_gst, ""),
  };
  // The style column carries "head", "total" or an empty text for each line. The amount is not
  // totalled because the list already has its own total line.
  return with_note(report_result("cmp08",
                                 {report_column("what", "", Text), untotalled("amount", "Amount", Money),
                                  report_column("style", "", Text)},
                                 std::move(rows)),
                   "Paid from the shop's own money \u2014 never collected from customers. CMP-08 is due by the 18th "
                   "after each quarter; GSTR-4 once a year.");
}

}  // namespace rv::app
