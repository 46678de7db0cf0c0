// The Money group (takings by mode, khata dues, supplier dues) and the Purchases group (the
// register of supplier bills, per supplier, per medicine, debit notes).
#include "app/reports/report_builders.hpp"

namespace rv::app {
namespace {
using enum ColumnKind;
}  // namespace

AppResult<ReportResult> payment_mix(storage::Db& db, const ReportContext& context) {
  return query_report(db,
                      {"payment_mix",
                       {report_column("date", "Date", Date), report_column("cash", "Cash", Money),
                        report_column("upi", "UPI", Money), report_column("card", "Card", Money),
                        report_column("credit", "On khata", Money), report_column("collected", "Khata collected", Money),
                        report_column("refunded", "Refunded", Money)}},
                      "WITH p AS (SELECT s.bill_date AS d,\n"
      "             sum(CASE WHEN p.mode = 'cash' THEN p.amount ELSE 0 END) AS cash,\n"
      "             sum(CASE WHEN p.mode = 'upi' THEN p.amount ELSE 0 END) AS upi,\n"
      "             sum(CASE WHEN p.mode = 'card' THEN p.amount ELSE 0 END) AS card,\n"
      "             sum(CASE WHEN p.mode = 'credit' THEN p.amount ELSE 0 END) AS credit\n"
      "           FROM sales s CROSS JOIN sale_payments p ON p.sale_id = s.id\n"
      "           WHERE s.bill_date BETWEEN ?1 AND ?2 AND s.status = 'posted' AND s.deleted_at IS NULL\n"
      "             AND p.deleted_at IS NULL\n"
      "           GROUP BY s.bill_date),\n"
      "     k AS (SELECT entry_date AS d, -sum(amount) AS v FROM khata\n"
      "           WHERE entry_date BETWEEN ?1 AND ?2 AND kind = 'payment' GROUP BY entry_date),\n"
      "     r AS (SELECT return_date AS d, sum(refunded) AS v FROM sale_returns\n"
      "           WHERE return_date BETWEEN ?1 AND ?2 AND deleted_at IS NULL GROUP BY return_date),\n"
      "     days AS (SELECT d FROM p UNION SELECT d FROM k UNION SELECT d FROM r)\n"
      "SELECT days.d, coalesce(p.cash, 0), coalesce(p.upi, 0), coalesce(p.card, 0), coalesce(p.credit, 0),\n"
      "  coalesce(k.v, 0), coalesce(r.v, 0)\n"
      "FROM days LEFT JOIN p ON p.d = days.d LEFT JOIN k ON k.d = days.d LEFT JOIN r ON r.d = days.d\n"
      "ORDER BY days.d",
                      range_values(context.params));
}

AppResult<ReportResult> khata_dues(storage::Db& db, const ReportContext&) {
  return query_report(db,
                      {"khata_dues",
                       {untotalled("id", "", Text), report_column("name", "Customer", Text),
                        report_column("phone", "Phone", Text), report_column("due", "Owes", Money),
                        untotalled("limit", "Credit limit", Money), report_column("last_bill", "Last bill", Date),
                        report_column("last_paid", "Last paid", Date)},
                       "", "customer"},
                      "SELECT c.id, c.name, c.phone, b.due, c.credit_limit,\n"
      "  (SELECT max(s.bill_date) FROM sales s WHERE s.customer_id = c.id AND s.status = 'posted'),\n"
      "  (SELECT max(k.entry_date) FROM khata k WHERE k.customer_id = c.id AND k.kind = 'payment')\n"
      "FROM (SELECT customer_id, sum(amount) AS due FROM khata GROUP BY customer_id HAVING due > 0) b\n"
      "JOIN customers c ON c.id = b.customer_id\n"
      "WHERE c.deleted_at IS NULL\n"
      "ORDER BY b.due DESC",
                      {});
}

AppResult<ReportResult> supplier_dues(storage::Db& db, const ReportContext&) {
  return query_report(db,
                      {"supplier_dues",
                       {untotalled("id", "", Text), report_column("name", "Supplier", Text),
                        report_column("phone", "Phone", Text), report_column("due", "Owed", Money),
                        untotalled("days", "Credit days", Int), report_column("last_paid", "Last paid", Date)},
                       "", "supplier"},
                      "SELECT s.id, s.name, s.phone, b.due, s.credit_days,\n"
      "  (SELECT max(l.entry_date) FROM supplier_ledger l WHERE l.supplier_id = s.id AND l.kind = 'payment')\n"
      "FROM (SELECT supplier_id, sum(amount) AS due FROM supplier_ledger GROUP BY supplier_id HAVING due > 0) b\n"
      "JOIN suppliers s ON s.id = b.supplier_id\n"
      "WHERE s.deleted_at IS NULL\n"
      "ORDER BY b.due DESC",
                      {});
}

AppResult<ReportResult> purchase_register(storage::Db& db, const ReportContext& context) {
  return query_report(db,
                      {"purchase_register",
                       {untotalled("id", "", Text), report_column("grn", "GRN", Text), report_column("date", "Received", Date),
                        report_column("inv", "Invoice no.", Text), report_column("inv_date", "Invoice date", Date),
                        report_column("supplier", "Supplier", Text), report_column("gstin", "GSTIN", Text),
                        report_column("taxable", "Taxable", Money), report_column("gst", "GST", Money),
                        report_column("total", "Total", Money), report_column("status", "Status", Text)},
                       "", "purchase"},
                      "SELECT p.id, p.grn_no, p.received_date, p.invoice_no, p.invoice_date, p.supplier_name, p.supplier_gstin,\n"
      "  CASE WHEN p.status = 'posted' THEN p.taxable ELSE 0 END,\n"
      "  CASE WHEN p.status = 'posted' THEN p.cgst + p.sgst + p.igst ELSE 0 END,\n"
      "  CASE WHEN p.status = 'posted' THEN p.total ELSE 0 END,\n"
      "  CASE WHEN p.status = 'posted' THEN '' ELSE 'Cancelled' END\n"
      "FROM purchases p WHERE p.received_date BETWEEN ?1 AND ?2 AND p.deleted_at IS NULL\n"
      "ORDER BY p.received_date, p.created_at",
                      range_values(context.params));
}

AppResult<ReportResult> purchase_by_supplier(storage::Db& db, const ReportContext& context) {
  return query_report(db,
                      {"purchase_by_supplier",
                       {untotalled("id", "", Text), report_column("supplier", "Supplier", Text),
                        report_column("bills", "Bills", Int), report_column("taxable", "Taxable", Money),
                        report_column("gst", "GST", Money), report_column("total", "Bought", Money),
                        report_column("returned", "Returned", Money), report_column("net", "Net", Money)},
                       "", "supplier"},
                      "WITH b AS (SELECT supplier_id, count(*) AS n, sum(taxable) AS t, sum(cgst + sgst + igst) AS g,\n"
      "             sum(total) AS v FROM purchases\n"
      "           WHERE received_date BETWEEN ?1 AND ?2 AND status = 'posted' AND deleted_at IS NULL\n"
      "           GROUP BY supplier_id),\n"
      "     r AS (SELECT supplier_id, sum(total) AS v FROM purchase_returns\n"
      "           WHERE return_date BETWEEN ?1 AND ?2 AND deleted_at IS NULL GROUP BY supplier_id),\n"
      "     ids AS (SELECT supplier_id FROM b UNION SELECT supplier_id FROM r)\n"
      "SELECT ids.supplier_id, s.name, coalesce(b.n, 0), coalesce(b.t, 0), coalesce(b.g, 0), coalesce(b.v, 0),\n"
      "  coalesce(r.v, 0), coalesce(b.v, 0) - coalesce(r.v, 0) AS net\n"
      "FROM ids LEFT JOIN suppliers s ON s.id = ids.supplier_id\n"
      "  LEFT JOIN b ON b.supplier_id = ids.supplier_id LEFT JOIN r ON r.supplier_id = ids.supplier_id\n"
      "ORDER BY net DESC",
                      range_values(context.params));
}

AppResult<ReportResult> purchase_by_item(storage::Db& db, const ReportContext& context) {
  return query_report(db,
                      {"purchase_by_item",
                       {report_column("name", "Medicine", Text), report_column("bills", "Bills", Int),
                        report_column("packs", "Packs", Int), report_column("free", "Free packs", Int),
                        report_column("units", "Units in", Int), report_column("taxable", "Value before tax", Money)}},
                      "SELECT l.name, count(DISTINCT l.purchase_id), sum(l.qty), sum(l.free), sum(l.units),\n"
      "  sum(l.taxable) AS value\n"
      "FROM purchases p CROSS JOIN purchase_lines l ON l.purchase_id = p.id\n"
      "WHERE p.received_date BETWEEN ?1 AND ?2 AND p.status = 'posted' AND p.deleted_at IS NULL\n"
      "  AND l.deleted_at IS NULL\n"
      "GROUP BY l.medicine_id ORDER BY value DESC",
                      range_values(context.params));
}

AppResult<ReportResult> debit_notes(storage::Db& db, const ReportContext& context) {
  return query_report(db,
                      {"debit_notes",
                       {untotalled("id", "", Text), report_column("no", "Debit note", Text),
                        report_column("date", "Date", Date), report_column("supplier", "Supplier", Text),
                        report_column("reason", "Reason", Text), report_column("items", "Items", Int),
                        report_column("total", "Value", Money), report_column("credit", "Credit note", Text)},
                       "", "preturn"},
                      "SELECT r.id, r.dn_no, r.return_date, r.supplier_name, r.reason,\n"
      "  (SELECT count(*) FROM purchase_return_lines l WHERE l.return_id = r.id AND l.deleted_at IS NULL),\n"
      "  r.total,\n"
      "  CASE WHEN r.credit_at IS NULL THEN 'Waiting' WHEN r.credit_ref = '' THEN 'Received'\n"
      "       ELSE 'Received \u00B7 ' || r.credit_ref END\n"
      "FROM purchase_returns r WHERE r.return_date BETWEEN ?1 AND ?2 AND r.deleted_at IS NULL\n"
      "ORDER BY r.return_date, r.created_at",
                      range_values(context.params));
}

}  // namespace rv::app
