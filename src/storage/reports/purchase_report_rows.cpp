/*
 * Answers four questions about buying in a range of days, one query each: which bills came in, how
 * much each supplier and each medicine accounts for, and which debit notes were made. Bills are
 * placed by the day they were received, not by their invoice date, and returns by their own return
 * date. A loader formats its SQL once from a row layout and reads the result with that same
 * layout. Some ORDER BY clauses use aliases that are set inside the layouts, so the two have to be
 * changed together.
 */
#include "storage/reports/purchase_report_rows.hpp"

#include <string>

#include <fmt/format.h>

#include "storage/reports/report_reads.hpp"

namespace rv::storage {

namespace purchase_report_rows {
using namespace row;

// Over purchases p.
constexpr auto kRegisterRow = row_layout(
    col<Text>("p.id", &PurchaseRegisterRow::purchase_id),
    col<Text>("p.grn_no", &PurchaseRegisterRow::grn_no),
    col<Text>("p.received_date", &PurchaseRegisterRow::received_date),
    col<Text>("p.invoice_no", &PurchaseRegisterRow::invoice_no),
    col<Text>("p.invoice_date", &PurchaseRegisterRow::invoice_date),
    col<Text>("p.supplier_name", &PurchaseRegisterRow::supplier_name),
    col<Text>("p.supplier_gstin", &PurchaseRegisterRow::supplier_gstin),
    col<I64>("CASE WHEN p.status = 'posted' THEN p.taxable ELSE 0 END", &PurchaseRegisterRow::taxable),
    col<I64>("CASE WHEN p.status = 'posted' THEN p.cgst + p.sgst + p.igst ELSE 0 END", &PurchaseRegisterRow::gst),
    col<I64>("CASE WHEN p.status = 'posted' THEN p.total ELSE 0 END", &PurchaseRegisterRow::total),
    col<Bool>("p.status <> 'posted'", &PurchaseRegisterRow::cancelled));

// Over the suppliers (ids), their names (s), bills (b) and returns (r).
constexpr auto kBySupplier = row_layout(
    col<Text>("ids.supplier_id", &SupplierPurchases::supplier_id),
    col<OptText>("s.name", &SupplierPurchases::name),
    col<I64>("coalesce(b.n, 0)", &SupplierPurchases::bills),
    col<I64>("coalesce(b.t, 0)", &SupplierPurchases::taxable),
    col<I64>("coalesce(b.g, 0)", &SupplierPurchases::gst),
    col<I64>("coalesce(b.v, 0)", &SupplierPurchases::bought),
    col<I64>("coalesce(r.v, 0)", &SupplierPurchases::returned),
    col<I64>("coalesce(b.v, 0) - coalesce(r.v, 0) AS net", &SupplierPurchases::net));

// Over purchase lines l grouped by medicine.
constexpr auto kByMedicine = row_layout(
    col<Text>("l.name", &MedicinePurchases::name),
    col<I64>("count(DISTINCT l.purchase_id)", &MedicinePurchases::bills),
    col<I64>("sum(l.qty)", &MedicinePurchases::packs),
    col<I64>("sum(l.free)", &MedicinePurchases::free_packs),
    col<I64>("sum(l.units)", &MedicinePurchases::units),
    col<I64>("sum(l.taxable) AS value", &MedicinePurchases::taxable));

// Over purchase_returns r.
constexpr auto kDebitNote = row_layout(
    col<Text>("r.id", &DebitNoteRow::return_id),
    col<Text>("r.dn_no", &DebitNoteRow::dn_no),
    col<Text>("r.return_date", &DebitNoteRow::return_date),
    col<Text>("r.supplier_name", &DebitNoteRow::supplier_name),
    col<Text>("r.reason", &DebitNoteRow::reason),
    col<I64>("(SELECT count(*) FROM purchase_return_lines l WHERE l.return_id = r.id AND l.deleted_at IS NULL)",
             &DebitNoteRow::items),
    col<I64>("r.total", &DebitNoteRow::total),
    col<Bool>("r.credit_at IS NOT NULL", &DebitNoteRow::credited),
    col<Text>("r.credit_ref", &DebitNoteRow::credit_ref));


}  // namespace purchase_report_rows

// Cancelled bills stay in the list because the status is tested in the columns, not in the WHERE
// clause: one with a total of 11800 comes back with taxable, gst and total 0 and cancelled true. A
// status test in the WHERE clause would drop such rows altogether.
StorageResult<std::vector<PurchaseRegisterRow>> load_purchase_register(Db& db, std::string_view from,
                                                                      std::string_view to) {
  static const std::string sql = fmt::format(
      "SELECT {}\n"
      "FROM purchases p WHERE p.received_date BETWEEN ?1 AND ?2 AND p.deleted_at IS NULL\n"
      "ORDER BY p.received_date, p.created_at",
      row::select_list(purchase_report_rows::kRegisterRow));
  return report_reads::report_rows(db, sql, purchase_report_rows::kRegisterRow, from, to);
}

// Bills and returns are summed per supplier apart and then joined to the union of their supplier
// ids, so neither side multiplies the other and a supplier with only one of them is still listed.
// Returns count by their own date, even when the bill is from before the range. A supplier with no
// bills and a return of 300 has bought 0, returned 300 and net -300, and sorts below those with a
// positive net.
StorageResult<std::vector<SupplierPurchases>> load_purchases_by_supplier(Db& db, std::string_view from,
                                                                        std::string_view to) {
  // The suppliers table is joined for the name only, with no test of deleted_at, so a supplier
  // marked deleted keeps its name here. `net` in the ORDER BY is the alias given in kBySupplier;
  // renaming it there would break this statement.
  static const std::string sql = fmt::format(
      "WITH b AS (SELECT supplier_id, count(*) AS n, sum(taxable) AS t, sum(cgst + sgst + igst) AS g,\n"
      "             sum(total) AS v FROM purchases\n"
      "           WHERE received_date BETWEEN ?1 AND ?2 AND status = 'posted' AND deleted_at IS NULL\n"
      "           GROUP BY supplier_id),\n"
      "     r AS (SELECT supplier_id, sum(total) AS v FROM purchase_returns\n"
      "           WHERE return_date BETWEEN ?1 AND ?2 AND deleted_at IS NULL GROUP BY supplier_id),\n"
      "     ids AS (SELECT supplier_id FROM b UNION SELECT supplier_id FROM r)\n"
      "SELECT {}\n"
      "FROM ids LEFT JOIN suppliers s ON s.id = ids.supplier_id\n"
      "  LEFT JOIN b ON b.supplier_id = ids.supplier_id LEFT JOIN r ON r.supplier_id = ids.supplier_id\n"
      "ORDER BY net DESC",
      row::select_list(purchase_report_rows::kBySupplier));
  return report_reads::report_rows(db, sql, purchase_report_rows::kBySupplier, from, to);
}

// Lines are grouped by medicine id, so a medicine whose name differs between bills still makes one
// row, and the name shown is taken from one of its lines. Bills are counted as distinct purchase
// ids: two lines of 10 and 5 packs on the same bill give 1 bill and 15 packs.
StorageResult<std::vector<MedicinePurchases>> load_purchases_by_medicine(Db& db, std::string_view from,
                                                                        std::string_view to) {
  // CROSS JOIN fixes SQLite's join order, so the date range narrows the purchases before their
  // lines are looked up. Both the bill and the line must be live. `value` is the alias kByMedicine
  // gives to the summed taxable amount.
  static const std::string sql = fmt::format(
      "SELECT {}\n"
      "FROM purchases p CROSS JOIN purchase_lines l ON l.purchase_id = p.id\n"
      "WHERE p.received_date BETWEEN ?1 AND ?2 AND p.status = 'posted' AND p.deleted_at IS NULL\n"
      "  AND l.deleted_at IS NULL\n"
      "GROUP BY l.medicine_id ORDER BY value DESC",
      row::select_list(purchase_report_rows::kByMedicine));
  return report_reads::report_rows(db, sql, purchase_report_rows::kByMedicine, from, to);
}

// The item count comes from a subquery over the live lines of each note, so a note without lines
// is still listed, with 0 items. Whether it is credited follows from credit_at being set, not from
// credit_ref, which may be empty on a credited note.
StorageResult<std::vector<DebitNoteRow>> load_debit_notes(Db& db, std::string_view from, std::string_view to) {
  static const std::string sql = fmt::format(
      "SELECT {}\n"
      "FROM purchase_returns r WHERE r.return_date BETWEEN ?1 AND ?2 AND r.deleted_at IS NULL\n"
      "ORDER BY r.return_date, r.created_at",
      row::select_list(purchase_report_rows::kDebitNote));
  return report_reads::report_rows(db, sql, purchase_report_rows::kDebitNote, from, to);
}

}  // namespace rv::storage
