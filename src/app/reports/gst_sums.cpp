#include "app/reports/gst_sums.hpp"

#include <fmt/format.h>

#include "domain/state_codes.hpp"

namespace rv::app {

const std::string_view kOutwardDocsSql =
    "WITH o AS (\n"
    "  SELECT 'sale' AS kind, s.id AS doc_id, s.bill_no AS no, s.bill_date AS d, 1 AS sg,\n"
    "    s.customer_gstin AS gstin, s.customer_name AS party, s.customer_state AS st, s.supply AS supply,\n"
    "    s.grand_total AS doc_total, l.gst_bp AS gst_bp, l.hsn AS hsn, l.name AS name, l.units AS units,\n"
    "    l.total AS total, l.taxable AS taxable, l.igst AS igst, l.cgst AS cgst, l.sgst AS sgst\n"
    "  FROM sales s CROSS JOIN sale_lines l ON l.sale_id = s.id\n"
    "  WHERE s.bill_date BETWEEN ?1 AND ?2 AND s.status = 'posted' AND s.deleted_at IS NULL\n"
    "    AND l.deleted_at IS NULL\n"
    "  UNION ALL\n"
    "  SELECT 'return', r.id, r.return_no, r.return_date, -1, s.customer_gstin, s.customer_name,\n"
    "    s.customer_state, s.supply, r.total,\n"
    "    coalesce((SELECT bl.gst_bp FROM sale_lines bl WHERE bl.sale_id = s.id AND bl.batch_id = rl.batch_id\n"
    "              AND bl.deleted_at IS NULL ORDER BY bl.position LIMIT 1), 0),\n"
    "    coalesce((SELECT bl.hsn FROM sale_lines bl WHERE bl.sale_id = s.id AND bl.batch_id = rl.batch_id\n"
    "              AND bl.deleted_at IS NULL ORDER BY bl.position LIMIT 1), ''),\n"
    "    rl.name, rl.units, rl.total, rl.taxable, rl.igst, rl.cgst, rl.sgst\n"
    "  FROM sale_returns r CROSS JOIN sale_return_lines rl ON rl.return_id = r.id\n"
    "    JOIN sales s ON s.id = r.sale_id\n"
    "  WHERE r.return_date BETWEEN ?1 AND ?2 AND r.deleted_at IS NULL AND rl.deleted_at IS NULL)\n";

std::string outward_query(std::string_view select) { return fmt::format("{}{}", kOutwardDocsSql, select); }

std::string b2cs_query() {
  return outward_query(fmt::format(
      "SELECT o.supply, CASE WHEN o.st = '' THEN ?3 ELSE o.st END, o.gst_bp, sum(o.sg * o.taxable),\n"
      "  sum(o.sg * o.igst), sum(o.sg * o.cgst), sum(o.sg * o.sgst)\n"
      "FROM o WHERE o.supply <> 'no_tax' AND o.gstin = '' AND o.gst_bp > 0 AND NOT (o.kind = 'sale' AND {})\n"
      "GROUP BY 1, 2, 3 ORDER BY 2, 3",
      kLargeB2cSql));
}

namespace {

TaxSums minus(const TaxSums& a, const TaxSums& b) {
  return {a.taxable - b.taxable, a.igst - b.igst, a.cgst - b.cgst, a.sgst - b.sgst};
}

}  // namespace

AppResult<TaxSums> query_four_sums(storage::Db& db, std::string_view from, std::string_view to,
                                   std::string_view sql) {
  auto rows = query_cells(db, sql, {std::string(from), std::string(to)});
  if (!rows) return std::unexpected(std::move(rows).error());
  const ReportRow none;
  const ReportRow& row = rows->empty() ? none : rows->front();
  const auto at = [&](std::size_t i) { return i < row.size() ? cell_int(row[i]) : 0; };
  return TaxSums{at(0), at(1), at(2), at(3)};
}

AppResult<GstSums> gst_sums(storage::Db& db, std::string_view from, std::string_view to) {
  const std::string outward_sql = outward_query(
      "SELECT coalesce(sum(o.sg * o.taxable), 0), coalesce(sum(o.sg * o.igst), 0),\n"
      "  coalesce(sum(o.sg * o.cgst), 0), coalesce(sum(o.sg * o.sgst), 0)\n"
      "FROM o WHERE o.supply <> 'no_tax' AND o.gst_bp > 0");
  const std::string nil_sql = outward_query(
      "SELECT coalesce(sum(o.sg * o.taxable), 0), 0, 0, 0 FROM o WHERE o.supply = 'no_tax' OR o.gst_bp = 0");
  GstSums sums;
  auto outward = query_four_sums(db, from, to, outward_sql);
  if (!outward) return std::unexpected(std::move(outward).error());
  auto nil = query_four_sums(db, from, to, nil_sql);
  if (!nil) return std::unexpected(std::move(nil).error());
  auto bought = query_four_sums(
      db, from, to,
      "SELECT coalesce(sum(taxable), 0), coalesce(sum(igst), 0), coalesce(sum(cgst), 0), coalesce(sum(sgst), 0)\n"
      "FROM purchases WHERE received_date BETWEEN ?1 AND ?2 AND status = 'posted' AND deleted_at IS NULL\n"
      "  AND supply <> 'no_tax'");
  if (!bought) return std::unexpected(std::move(bought).error());
  auto sent_back = query_four_sums(
      db, from, to,
      "SELECT coalesce(sum(taxable), 0), coalesce(sum(igst), 0), coalesce(sum(cgst), 0), coalesce(sum(sgst), 0)\n"
      "FROM purchase_returns WHERE return_date BETWEEN ?1 AND ?2 AND deleted_at IS NULL AND supply <> 'no_tax'");
  if (!sent_back) return std::unexpected(std::move(sent_back).error());
  sums.outward = *outward;
  sums.nil_rated = {nil->taxable, 0, 0, 0};
  sums.itc = minus(*bought, *sent_back);
  sums.payable = minus(sums.outward, sums.itc);
  sums.payable.taxable = 0;
  return sums;
}

std::string place_of_supply_text(const ReportCell& cell, std::string_view fallback) {
  std::string code = cell_text(cell);
  if (code.empty()) code = std::string(fallback);
  return fmt::format("{}-{}", code, domain::gst_state_name(code).value_or(""));
}

}  // namespace rv::app
