#include "storage/purchases/purchase_store.hpp"

#include <string>
#include <string_view>

#include <fmt/format.h>

#include "domain/try.hpp"
#include "storage/row_layout.hpp"
#include "storage/rows.hpp"

namespace rv::storage {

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

}  // namespace bill_rows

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

StorageResult<std::vector<PurchaseLine>> load_purchase_lines(Db& db, const RowId& id) {
  static const std::string sql = fmt::format(
      "SELECT {} FROM purchase_lines WHERE purchase_id = ?1 AND deleted_at IS NULL "
      "ORDER BY line_position",
      row::select_list(bill_rows::kBillLine));
  RV_ASSIGN(auto stmt, db.prepare(sql));
  stmt.bind(1, id.text());
  return collect_rows(stmt, row::row_reader(bill_rows::kBillLine));
}

}  // namespace rv::storage
