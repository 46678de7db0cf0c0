#include "storage/sales/sale_store.hpp"

#include <fmt/format.h>

#include "domain/try.hpp"
#include "storage/row_reads.hpp"
#include "storage/rows.hpp"

namespace rv::storage {
namespace {

// Positions 0..34, read by map_sale_row.
constexpr std::string_view kSaleSelect =
    "SELECT s.id, s.bill_no, s.bill_date, s.created_at, u.display_name, s.status, "
    "s.customer_id, s.customer_name, s.customer_phone, s.customer_address, s.customer_gstin, "
    "s.customer_state, s.patient_name, s.patient_address, s.prescriber_id, s.prescriber_name, "
    "s.prescriber_reg, s.rx_note, s.supply, s.gross, s.discount, s.taxable, s.cgst, s.sgst, "
    "s.igst, s.round_off, s.grand_total, s.paid, s.credit, s.pharmacist_name, "
    "s.pharmacist_reg, s.schedule_reason, s.cancel_reason, s.cancelled_at, s.version "
    "FROM sales s LEFT JOIN users u ON u.id = s.created_by";

StorageResult<Sale> map_sale_row(const Stmt& stmt) {
  Sale sale;
  RV_ASSIGN(sale.id, read_row_id(stmt, 0));
  sale.bill_no = stmt.text(1);
  sale.bill_date = stmt.text(2);
  sale.created_at = stmt.int64(3);
  sale.by_name = stmt.opt_text(4);
  sale.status = stmt.text(5) == "cancelled" ? domain::DocStatus::Cancelled : domain::DocStatus::Posted;
  BillParty& p = sale.party;
  RV_ASSIGN(p.customer_id, column_opt_row_id(stmt, 6));
  p.customer_name = stmt.text(7);
  p.customer_phone = stmt.text(8);
  p.customer_address = stmt.text(9);
  p.customer_gstin = stmt.text(10);
  p.customer_state = stmt.text(11);
  p.patient_name = stmt.text(12);
  p.patient_address = stmt.text(13);
  RV_ASSIGN(p.prescriber_id, column_opt_row_id(stmt, 14));
  p.prescriber_name = stmt.text(15);
  p.prescriber_reg = stmt.text(16);
  p.rx_note = stmt.text(17);
  auto supply = domain::parse_supply(stmt.text(18));
  if (!supply) return std::unexpected(column_conversion_error(18, supply.error()));
  sale.supply = *supply;
  domain::DocTotals& t = sale.totals;
  t.gross = stmt.int64(19);
  t.discount = stmt.int64(20);
  t.taxable = stmt.int64(21);
  t.cgst = stmt.int64(22);
  t.sgst = stmt.int64(23);
  t.igst = stmt.int64(24);
  t.round_off = stmt.int64(25);
  t.grand_total = stmt.int64(26);
  t.exact = t.grand_total - t.round_off;
  sale.paid = stmt.int64(27);
  sale.credit = stmt.int64(28);
  sale.pharmacist_name = stmt.text(29);
  sale.pharmacist_reg = stmt.text(30);
  sale.schedule_reason = stmt.text(31);
  sale.cancel_reason = stmt.text(32);
  sale.cancelled_at = stmt.opt_int64(33);
  sale.version = stmt.int64(34);
  return sale;
}

StorageResult<SaleLine> map_line_row(const Stmt& stmt) {
  SaleLine line;
  RV_ASSIGN(line.medicine_id, read_row_id(stmt, 0));
  RV_ASSIGN(line.batch_id, read_row_id(stmt, 1));
  line.name = stmt.text(2);
  line.manufacturer = stmt.text(3);
  line.hsn = stmt.text(4);
  auto schedule = domain::parse_schedule(stmt.text(5));
  if (!schedule) return std::unexpected(column_conversion_error(5, schedule.error()));
  line.schedule = *schedule;
  line.pack_size = stmt.int64(6);
  line.pack_unit = stmt.text(7);
  line.loose_unit = stmt.text(8);
  line.batch_no = stmt.text(9);
  line.expiry = stmt.text(10);
  line.units = stmt.int64(11);
  line.mrp = stmt.int64(12);
  line.rate = stmt.int64(13);
  line.cost = stmt.opt_int64(14);
  line.discount_bp = static_cast<domain::BasisPoints>(stmt.int64(15));
  line.gst_bp = static_cast<domain::BasisPoints>(stmt.int64(16));
  line.calc = {stmt.int64(17), stmt.int64(18), stmt.int64(19), stmt.int64(20),
               stmt.int64(21), stmt.int64(22), stmt.int64(23)};
  line.returned_units = stmt.int64(24);
  return line;
}

StorageResult<SalePayment> map_payment_row(const Stmt& stmt) {
  auto mode = domain::parse_payment_mode(stmt.text(0));
  if (!mode) return std::unexpected(column_conversion_error(0, mode.error()));
  return SalePayment{*mode, stmt.int64(1), stmt.text(2)};
}

}  // namespace

StorageResult<void> insert_sale(Db& db, const InstallIdentity& identity, const RowId& id,
                                const NewSale& sale) {
  const BillParty& p = sale.party;
  const domain::DocTotals& t = sale.totals;
  return insert_row(db, kSalesTable, identity, id,
                    {{"request_id", sale.request_id},
                     {"bill_no", sale.bill_no},
                     {"fy", sale.fy},
                     {"bill_date", sale.bill_date},
                     {"customer_id", p.customer_id},
                     {"customer_name", p.customer_name},
                     {"customer_phone", p.customer_phone},
                     {"customer_address", p.customer_address},
                     {"customer_gstin", p.customer_gstin},
                     {"customer_state", p.customer_state},
                     {"patient_name", p.patient_name},
                     {"patient_address", p.patient_address},
                     {"prescriber_id", p.prescriber_id},
                     {"prescriber_name", p.prescriber_name},
                     {"prescriber_reg", p.prescriber_reg},
                     {"rx_note", p.rx_note},
                     {"supply", domain::supply_text(sale.supply)},
                     {"gross", t.gross},
                     {"discount", t.discount},
                     {"taxable", t.taxable},
                     {"cgst", t.cgst},
                     {"sgst", t.sgst},
                     {"igst", t.igst},
                     {"round_off", t.round_off},
                     {"grand_total", t.grand_total},
                     {"paid", sale.paid},
                     {"credit", sale.credit},
                     {"pharmacist_name", sale.pharmacist_name},
                     {"pharmacist_reg", sale.pharmacist_reg},
                     {"schedule_reason", sale.schedule_reason}});
}

StorageResult<void> insert_sale_line(Db& db, const InstallIdentity& identity,
                                     const RowId& sale_id, std::int64_t position,
                                     const SaleLine& l) {
  return insert_row(db, kSaleLinesTable, identity, new_row_id(),
                    {{"sale_id", sale_id},
                     {"position", position},
                     {"medicine_id", l.medicine_id},
                     {"batch_id", l.batch_id},
                     {"name", l.name},
                     {"manufacturer", l.manufacturer},
                     {"hsn", l.hsn},
                     {"schedule", domain::schedule_text(l.schedule)},
                     {"pack_size", l.pack_size},
                     {"pack_unit", l.pack_unit},
                     {"loose_unit", l.loose_unit},
                     {"batch_no", l.batch_no},
                     {"expiry", l.expiry},
                     {"units", l.units},
                     {"mrp", l.mrp},
                     {"rate", l.rate},
                     {"cost", l.cost},
                     {"discount_bp", l.discount_bp},
                     {"gst_bp", l.gst_bp},
                     {"gross", l.calc.gross},
                     {"discount", l.calc.discount},
                     {"taxable", l.calc.taxable},
                     {"cgst", l.calc.cgst},
                     {"sgst", l.calc.sgst},
                     {"igst", l.calc.igst},
                     {"total", l.calc.total}});
}

StorageResult<void> insert_sale_payment(Db& db, const InstallIdentity& identity,
                                        const RowId& sale_id, const SalePayment& payment) {
  return insert_row(db, kSalePaymentsTable, identity, new_row_id(),
                    {{"sale_id", sale_id},
                     {"mode", domain::payment_mode_text(payment.mode)},
                     {"amount", payment.amount},
                     {"reference", payment.reference}});
}

StorageResult<Sale> get_sale(Db& db, const RowId& id) {
  static const std::string sql =
      fmt::format("{} WHERE s.id = ?1 AND s.deleted_at IS NULL", kSaleSelect);
  RV_ASSIGN(auto row, db.query_row(sql, id.text()));
  if (!row) return std::unexpected(StorageError::not_found("bill"));
  return map_sale_row(*row);
}

StorageResult<std::optional<RowId>> find_sale_by_request(Db& db, const RowId& request_id) {
  RV_ASSIGN(auto row, db.query_row("SELECT id FROM sales WHERE request_id = ?1", request_id.text()));
  if (!row) return std::optional<RowId>{};
  RV_ASSIGN(RowId id, read_row_id(*row, 0));
  return std::optional<RowId>{id};
}

StorageResult<RowId> load_sale_request_id(Db& db, const RowId& sale_id) {
  RV_ASSIGN(auto row, db.query_row("SELECT request_id FROM sales WHERE id = ?1", sale_id.text()));
  if (!row) return std::unexpected(StorageError::not_found("bill"));
  return column_row_id(*row, 0);
}

StorageResult<std::optional<RowId>> find_last_posted_sale(Db& db, const RowId& customer_id) {
  RV_ASSIGN(auto row, db.query_row("SELECT id FROM sales WHERE customer_id = ?1 AND status = 'posted'\n"
                                   "AND deleted_at IS NULL ORDER BY created_at DESC, rowid DESC LIMIT 1",
                                   customer_id.text()));
  if (!row) return std::optional<RowId>{};
  RV_ASSIGN(RowId id, column_row_id(*row, 0));
  return std::optional<RowId>{id};
}

StorageResult<bool> sale_has_returns(Db& db, const RowId& sale_id) {
  RV_ASSIGN(auto row, db.query_row("SELECT 1 FROM sale_returns WHERE sale_id = ?1 AND deleted_at IS NULL",
                                   sale_id.text()));
  return row.has_value();
}

StorageResult<std::vector<SaleLine>> list_sale_lines(Db& db, const RowId& sale_id) {
  RV_ASSIGN(Stmt stmt,
            db.prepare("SELECT medicine_id, batch_id, name, manufacturer, hsn, schedule, "
                       "pack_size, pack_unit, loose_unit, batch_no, expiry, units, mrp, rate, "
                       "cost, discount_bp, gst_bp, gross, discount, taxable, cgst, sgst, igst, "
                       "total, returned_units FROM sale_lines "
                       "WHERE sale_id = ?1 AND deleted_at IS NULL ORDER BY position"));
  stmt.bind_all(sale_id.text());
  return collect_rows(stmt, map_line_row);
}

StorageResult<std::vector<RowId>> list_unloose_sale_medicines(Db& db, const RowId& sale_id) {
  RV_ASSIGN(Stmt stmt, db.prepare("SELECT DISTINCT l.medicine_id FROM sale_lines l "
                                  "JOIN medicines m ON m.id = l.medicine_id "
                                  "WHERE l.sale_id = ?1 AND l.deleted_at IS NULL AND m.sell_loose = 0"));
  stmt.bind_all(sale_id.text());
  return collect_rows(stmt, [](const Stmt& row) { return column_row_id(row, 0); });
}

StorageResult<std::vector<SalePayment>> list_sale_payments(Db& db, const RowId& sale_id) {
  RV_ASSIGN(Stmt stmt, db.prepare("SELECT mode, amount, reference FROM sale_payments "
                                  "WHERE sale_id = ?1 AND deleted_at IS NULL "
                                  "ORDER BY created_at, rowid"));
  stmt.bind_all(sale_id.text());
  return collect_rows(stmt, map_payment_row);
}

}  // namespace rv::storage
