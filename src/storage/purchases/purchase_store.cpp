/*
 * Stores supplier bills and their lines, reads them back, and answers three lookups: by request
 * id, by invoice number and by a medicine's latest rate. A bill goes in as one insert_purchase and
 * then one insert_purchase_line for each line under the same purchase id. Cancelling changes the
 * bill's status and keeps its row, so it still loads, while the invoice and rate lookups pass over
 * it. The layouts in bill_rows give each query that uses them both its select list and its reader.
 */
#include "storage/purchases/purchase_store.hpp"

#include <string>
#include <string_view>

#include <fmt/format.h>

#include "domain/try.hpp"
#include "storage/row_layout.hpp"
#include "storage/row_reads.hpp"
#include "storage/rows.hpp"

namespace rv::storage {

// Writes the bill's own row only. Nothing here opens a transaction, so the caller needs one around
// this and the line inserts for a bill to be stored whole or not at all.
StorageResult<void> insert_purchase(Db& db, const InstallIdentity& identity, const RowId& id,
                                    const NewPurchase& p) {
  Columns columns{{"request_id", p.request_id},
                  {"grn_no", p.grn_no},
                  {"fy", p.fy},
                  {"received_date", p.received_date},
                  {"supplier_id", p.supplier_id},
                  {"supplier_name", p.supplier_name},
                  {"supplier_gstin", p.supplier_gstin},
                  {"supplier_state", p.supplier_state},
                  {"invoice_no", p.invoice_no},
                  {"invoice_date", p.invoice_date},
                  {"supply", domain::supply_text(p.supply)},
                  {"note", p.note},
                  {"po_id", p.po_id}};
  row::add_doc_totals(columns, p.totals);
  return insert_row(db, kPurchasesTable, identity, id, columns);
}

// The row takes its id from `l.id`, which must be set before the call. The returned count isn't
// among the columns; insert_purchase_return is what raises it later.
StorageResult<void> insert_purchase_line(Db& db, const InstallIdentity& identity, const RowId& purchase_id,
                                         const PurchaseLine& l) {
  Columns columns{{"purchase_id", purchase_id}, {"line_position", l.position},
                  {"medicine_id", l.medicine_id}, {"batch_id", l.batch_id},
                  {"name", l.name},               {"hsn", l.hsn},
                  {"pack_size", l.pack_size},     {"batch_no", l.batch_no},
                  {"expiry", l.expiry},           {"mrp", l.mrp},
                  {"qty", l.qty},                 {"free", l.free},
                  {"units", l.units},             {"rate", l.rate},
                  {"discount_bp", l.discount_bp}, {"gst_bp", l.gst_bp},
                  {"cost", l.cost}};
  row::add_line_calc(columns, l.calc);
  return insert_row(db, kPurchaseLinesTable, identity, l.id, columns);
}

// Only the bill's row changes. Its lines, the batches' stock and the order it came from are left
// as they are, so undoing those is up to the caller. The version goes on to update_row, and the
// user in `identity` is recorded as the one who cancelled.
StorageResult<void> mark_purchase_cancelled(Db& db, const InstallIdentity& identity, const RowId& id,
                                            std::int64_t version, std::string_view reason, std::int64_t at) {
  return update_row(db, kPurchasesTable, identity, id, version,
                    {{"status", "cancelled"},
                     {"cancel_reason", reason},
                     {"cancelled_at", at},
                     {"cancelled_by", identity.created_by}});
}

// Whatever isn't "cancelled" reads as Posted, and there is no failing case despite the result
// type. A third status would have to be added here, or it would load as Posted while the queries
// that test for 'posted' skipped it.
domain::DomainResult<domain::DocStatus> parse_bill_status(std::string_view text) {
  return text == "cancelled" ? domain::DocStatus::Cancelled : domain::DocStatus::Posted;
}

// The rows read here; a namespace of their own keeps the short kind names out of the file.
namespace bill_rows {
using namespace row;

// Over purchases p, the user who posted it (u) and its order (o).
constexpr auto kBill = row_layout(
    col<Id>("p.id", &Purchase::id),
    col<I64>("p.version", &Purchase::version),
    col<I64>("p.created_at", &Purchase::created_at),
    col<OptText>("u.display_name", &Purchase::by_name),
    col<Text>("p.grn_no", &Purchase::grn_no),
    col<Text>("p.received_date", &Purchase::received_date),
    col<Id>("p.supplier_id", &Purchase::supplier_id),
    col<Text>("p.supplier_name", &Purchase::supplier_name),
    col<Text>("p.supplier_gstin", &Purchase::supplier_gstin),
    col<Text>("p.supplier_state", &Purchase::supplier_state),
    col<Text>("p.invoice_no", &Purchase::invoice_no),
    col<Text>("p.invoice_date", &Purchase::invoice_date),
    col<Enum<&domain::parse_supply>>("p.supply", &Purchase::supply),
    col<DocTotalsCols>("p.gross, p.discount, p.taxable, p.cgst, p.sgst, p.igst, p.round_off, p.total",
                       &Purchase::totals),
    col<Text>("p.note", &Purchase::note),
    col<OptText>("p.cancel_reason", &Purchase::cancel_reason),
    col<Enum<&parse_bill_status>>("p.status", &Purchase::status),
    col<OptI64>("p.cancelled_at", &Purchase::cancelled_at),
    col<OptId>("p.po_id", &Purchase::po_id),
    col<OptText>("o.po_no", &Purchase::po_no));

// Read from purchase_lines alone, hence no alias. The returned count moves as debit notes are
// posted, so a line loaded earlier may show an old one.
constexpr auto kBillLine = row_layout(
    col<Id>("id", &PurchaseLine::id),
    col<I64>("line_position", &PurchaseLine::position),
    col<Id>("medicine_id", &PurchaseLine::medicine_id),
    col<Id>("batch_id", &PurchaseLine::batch_id),
    col<Text>("name", &PurchaseLine::name),
    col<Text>("hsn", &PurchaseLine::hsn),
    col<I64>("pack_size", &PurchaseLine::pack_size),
    col<Text>("batch_no", &PurchaseLine::batch_no),
    col<Text>("expiry", &PurchaseLine::expiry),
    col<I64>("mrp", &PurchaseLine::mrp),
    col<I64>("qty", &PurchaseLine::qty),
    col<I64>("free", &PurchaseLine::free),
    col<I64>("units", &PurchaseLine::units),
    col<I64>("rate", &PurchaseLine::rate),
    col<I64>("discount_bp", &PurchaseLine::discount_bp),
    col<I64>("gst_bp", &PurchaseLine::gst_bp),
    col<LineCalcCols>("gross, discount, taxable, cgst, sgst, igst, total", &PurchaseLine::calc),
    col<I64>("cost", &PurchaseLine::cost),
    col<I64>("returned_units", &PurchaseLine::returned_units));

// Just enough to point to the bill that already has the invoice number.
constexpr auto kPostedInvoice = row_layout(
    col<Id>("id", &PostedInvoice::id),
    col<Text>("grn_no", &PostedInvoice::grn_no));

// Over purchase_lines l and their bill p.
constexpr auto kLastBuy = row_layout(
    col<I64>("l.rate", &LastBuy::rate),
    col<I64>("l.discount_bp", &LastBuy::discount_bp),
    col<I64>("l.gst_bp", &LastBuy::gst_bp),
    col<I64>("l.mrp", &LastBuy::mrp),
    col<Text>("p.supplier_name", &LastBuy::supplier_name),
    col<Text>("p.received_date", &LastBuy::date));

}  // namespace bill_rows

// Both joins are LEFT, so a bill with no order, or whose user isn't found, still loads with po_no
// or by_name empty; inner joins would turn it into NotFound. The status isn't tested, so cancelled
// bills load too.
StorageResult<Purchase> load_purchase(Db& db, const RowId& id) {
  static const std::string sql = fmt::format(
      "SELECT {} FROM purchases p LEFT JOIN users u ON u.id = p.created_by "
      "LEFT JOIN purchase_orders o ON o.id = p.po_id WHERE p.id = ?1 AND p.deleted_at IS NULL",
      row::select_list(bill_rows::kBill));
  RV_ASSIGN(auto stmt, db.prepare(sql));
  stmt.bind(1, id.text());
  RV_ASSIGN(auto bill, next_row(stmt, row::row_reader(bill_rows::kBill)));
  if (!bill) return std::unexpected(StorageError::not_found("purchase"));
  return std::move(*bill);
}

// Lines come back by their stored position, whatever order they were inserted in. An unknown bill
// gives an empty list, not an error.
StorageResult<std::vector<PurchaseLine>> load_purchase_lines(Db& db, const RowId& id) {
  static const std::string sql = fmt::format(
      "SELECT {} FROM purchase_lines WHERE purchase_id = ?1 AND deleted_at IS NULL "
      "ORDER BY line_position",
      row::select_list(bill_rows::kBillLine));
  RV_ASSIGN(auto stmt, db.prepare(sql));
  stmt.bind(1, id.text());
  return collect_rows(stmt, row::row_reader(bill_rows::kBillLine));
}

// Neither status nor deletion is tested, so a request still finds its bill after that bill was
// cancelled or deleted.
StorageResult<std::optional<RowId>> find_purchase_by_request(Db& db, const RowId& request_id) {
  RV_ASSIGN(auto found, db.query_row("SELECT id FROM purchases WHERE request_id = ?1", request_id.text()));
  if (!found) return std::optional<RowId>{};
  RV_ASSIGN(RowId id, column_row_id(*found, 0));
  return std::optional<RowId>{id};
}

// Both sides go through upper(), so "inv-7" matches "INV-7"; SQLite's own upper() folds ASCII
// letters only, and spaces count as typed. A cancelled bill doesn't match, which leaves its
// invoice number free to be posted again. An empty optional means no live posted bill has it.
StorageResult<std::optional<PostedInvoice>> find_duplicate_invoice(Db& db, const RowId& supplier_id,
                                                                   std::string_view invoice_no) {
  static const std::string sql = fmt::format(
      "SELECT {} FROM purchases WHERE supplier_id = ?1 AND upper(invoice_no) = upper(?2) AND "
      "status = 'posted' AND deleted_at IS NULL",
      row::select_list(bill_rows::kPostedInvoice));
  RV_ASSIGN(auto stmt, db.prepare(sql));
  stmt.bind_all(supplier_id.text(), invoice_no);
  return next_row(stmt, row::row_reader(bill_rows::kPostedInvoice));
}

// The latest received date wins, and the bill created later wins within a day, so a bill entered
// late with an older date doesn't replace a newer rate. Lines with a qty of 0, such as those
// bringing only free packs, are skipped because nothing was bought at their rate. A medicine with
// no such line gives an empty optional.
StorageResult<std::optional<LastBuy>> find_last_purchase_rate(Db& db, const RowId& medicine_id) {
  static const std::string sql = fmt::format(
      "SELECT {} FROM purchase_lines l JOIN purchases p ON p.id = l.purchase_id "
      "WHERE l.medicine_id = ?1 AND p.status = 'posted' AND l.qty > 0 AND l.deleted_at IS NULL "
      "ORDER BY p.received_date DESC, p.created_at DESC LIMIT 1",
      row::select_list(bill_rows::kLastBuy));
  RV_ASSIGN(auto stmt, db.prepare(sql));
  stmt.bind(1, medicine_id.text());
  return next_row(stmt, row::row_reader(bill_rows::kLastBuy));
}

}  // namespace rv::storage
