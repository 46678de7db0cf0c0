/*
 * Writes a bill as one sales row plus its line and payment rows, and reads each of these back on
 * its own. Layouts pair the selected columns with struct fields, so one definition drives both the
 * SQL text and the decoding. The writers turn enums into text and the readers parse it back, which
 * means both sides must agree on the words. get_sale loads only the head; lines and payments are
 * fetched by the bill's id through their own list functions. Most reads skip soft-deleted rows,
 * while the two that deal with request ids do not.
 */
#include "storage/sales/sale_store.hpp"

#include <string>

#include <fmt/format.h>

#include "domain/try.hpp"
#include "storage/row_layout.hpp"
#include "storage/row_reads.hpp"
#include "storage/rows.hpp"

namespace rv::storage {

// The rows read here; a namespace of their own keeps the short kind names out of the file.
namespace sale_rows {
using namespace row;

// 'cancelled' or, as stored for every other bill, 'posted'.
struct SaleStatusText {
  using value_type = domain::DocStatus;
  // This read cannot fail: text other than 'cancelled' counts as Posted. The word must stay the
  // one mark_sale_cancelled writes.
  static StorageResult<value_type> read(const Stmt& s, int col) {
    return s.text(col) == "cancelled" ? domain::DocStatus::Cancelled : domain::DocStatus::Posted;
  }
};

// The bill's twelve party columns.
struct PartyCols {
  using value_type = BillParty;
  // Has to equal the number of names in the party entry of kSale. The party starts at column 6
  // there, so it covers 6 to 17 and supply is read from 18.
  static constexpr int width = 12;
  static StorageResult<value_type> read(const Stmt& s, int col) {
    BillParty p;
    // The two ids are optional and their conversion can fail, so they are assigned through the
    // macro, which returns the error; the text columns are read directly.
    RV_ASSIGN(p.customer_id, column_opt_row_id(s, col));
    p.customer_name = s.text(col + 1);
    p.customer_phone = s.text(col + 2);
    p.customer_address = s.text(col + 3);
    p.customer_gstin = s.text(col + 4);
    p.customer_state = s.text(col + 5);
    p.patient_name = s.text(col + 6);
    p.patient_address = s.text(col + 7);
    // Offset 8 is the ninth name in the party entry, column 14 of the whole row. A column added
    // before it shifts this and every later offset.
    RV_ASSIGN(p.prescriber_id, column_opt_row_id(s, col + 8));
    p.prescriber_name = s.text(col + 9);
    p.prescriber_reg = s.text(col + 10);
    p.rx_note = s.text(col + 11);
    return p;
  }
};

// Over sales s and the user who posted it (u).
constexpr auto kSale = row_layout(
    col<Id>("s.id", &Sale::id),
    col<Text>("s.bill_no", &Sale::bill_no),
    col<Text>("s.bill_date", &Sale::bill_date),
    col<I64>("s.created_at", &Sale::created_at),
    col<OptText>("u.display_name", &Sale::by_name),
    col<SaleStatusText>("s.status", &Sale::status),
    col<PartyCols>("s.customer_id, s.customer_name, s.customer_phone, s.customer_address, s.customer_gstin, "
                   "s.customer_state, s.patient_name, s.patient_address, s.prescriber_id, s.prescriber_name, "
                   "s.prescriber_reg, s.rx_note",
                   &Sale::party),
    col<Enum<&domain::parse_supply>>("s.supply", &Sale::supply),
    col<DocTotalsCols>("s.gross, s.discount, s.taxable, s.cgst, s.sgst, s.igst, s.round_off, s.grand_total",
                       &Sale::totals),
    col<I64>("s.paid", &Sale::paid),
    col<I64>("s.credit", &Sale::credit),
    col<Text>("s.pharmacist_name", &Sale::pharmacist_name),
    col<Text>("s.pharmacist_reg", &Sale::pharmacist_reg),
    col<Text>("s.schedule_reason", &Sale::schedule_reason),
    col<Text>("s.cancel_reason", &Sale::cancel_reason),
    col<OptI64>("s.cancelled_at", &Sale::cancelled_at),
    col<I64>("s.version", &Sale::version));

// returned_units is read here but not written by insert_sale_line; add_returned_units raises it
// later. cost is optional so that an unknown cost stays distinct from a cost of 0.
constexpr auto kLine = row_layout(
    col<Id>("medicine_id", &SaleLine::medicine_id),
    col<Id>("batch_id", &SaleLine::batch_id),
    col<Text>("name", &SaleLine::name),
    col<Text>("manufacturer", &SaleLine::manufacturer),
    col<Text>("hsn", &SaleLine::hsn),
    col<Enum<&domain::parse_schedule>>("schedule", &SaleLine::schedule),
    col<I64>("pack_size", &SaleLine::pack_size),
    col<Text>("pack_unit", &SaleLine::pack_unit),
    col<Text>("loose_unit", &SaleLine::loose_unit),
    col<Text>("batch_no", &SaleLine::batch_no),
    col<Text>("expiry", &SaleLine::expiry),
    col<I64>("units", &SaleLine::units),
    col<I64>("mrp", &SaleLine::mrp),
    col<I64>("rate", &SaleLine::rate),
    col<OptI64>("cost", &SaleLine::cost),
    col<I64>("discount_bp", &SaleLine::discount_bp),
    col<I64>("gst_bp", &SaleLine::gst_bp),
    col<LineCalcCols>("gross, discount, taxable, cgst, sgst, igst, total", &SaleLine::calc),
    col<I64>("returned_units", &SaleLine::returned_units));

// The entries are in the order of the selected columns. A stored mode that does not parse fails
// the whole list, not just its own row.
constexpr auto kPayment = row_layout(
    col<Enum<&domain::parse_payment_mode>>("mode", &SalePayment::mode),
    col<I64>("amount", &SalePayment::amount),
    col<Text>("reference", &SalePayment::reference));

}  // namespace sale_rows

// Status and the cancel columns are left out of the list, so a new bill starts from the table's
// defaults. The id comes from the caller, who needs it again for the lines and payments.
StorageResult<void> insert_sale(Db& db, const InstallIdentity& identity, const RowId& id,
                                const NewSale& sale) {
  // The party is stored as text on the bill beside the optional ids. get_sale reads these columns
  // and not the customer's row, so a later change to the customer does not alter an old bill.
  const BillParty& p = sale.party;
  Columns columns{{"request_id", sale.request_id},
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
                  {"paid", sale.paid},
                  {"credit", sale.credit},
                  {"pharmacist_name", sale.pharmacist_name},
                  {"pharmacist_reg", sale.pharmacist_reg},
                  {"schedule_reason", sale.schedule_reason}};
  // The total's column is named because sales calls it grand_total. exact is not kept: it follows
  // from the stored figures, as 10000 less a round_off of -40 is 10040.
  row::add_doc_totals(columns, sale.totals, "grand_total");
  return insert_row(db, kSalesTable, identity, id, columns);
}

// The line's own id is made here and not handed back; add_returned_units later finds the line by
// sale_id and position. Positions must therefore be unique among a bill's live lines.
StorageResult<void> insert_sale_line(Db& db, const InstallIdentity& identity,
                                     const RowId& sale_id, std::int64_t position,
                                     const SaleLine& l) {
  Columns columns{{"sale_id", sale_id},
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
                  {"gst_bp", l.gst_bp}};
  // Adds the computed amounts exactly as they stand in l.calc; nothing is worked out again from
  // rate, units or discount_bp.
  row::add_line_calc(columns, l.calc);
  return insert_row(db, kSaleLinesTable, identity, new_row_id(), columns);
}

// Each call adds a row and compares nothing with the bill's paid and credit, so keeping the
// payments in step with those amounts is up to the caller.
StorageResult<void> insert_sale_payment(Db& db, const InstallIdentity& identity,
                                        const RowId& sale_id, const SalePayment& payment) {
  return insert_row(db, kSalePaymentsTable, identity, new_row_id(),
                    {{"sale_id", sale_id},
                     {"mode", domain::payment_mode_text(payment.mode)},
                     {"amount", payment.amount},
                     {"reference", payment.reference}});
}

StorageResult<void> mark_sale_cancelled(Db& db, const InstallIdentity& identity, const RowId& id,
                                        std::int64_t version, std::string_view reason, std::int64_t at) {
  // All four columns change in one update, so a bill is never left cancelled without its reason,
  // time and user. A stale version stops the whole update. Only the sales row is written here;
  // lines and payments stay as they are.
  return update_row(db, kSalesTable, identity, id, version,
                    {{"status", "cancelled"},
                     {"cancel_reason", reason},
                     {"cancelled_at", at},
                     {"cancelled_by", identity.created_by}});
}

// The LEFT JOIN keeps a bill whose posting user has no users row, with by_name empty. An inner
// join would make such a bill look missing.
StorageResult<Sale> get_sale(Db& db, const RowId& id) {
  static const std::string sql =
      fmt::format("SELECT {} FROM sales s LEFT JOIN users u ON u.id = s.created_by "
                  "WHERE s.id = ?1 AND s.deleted_at IS NULL",
                  row::select_list(sale_rows::kSale));
  RV_ASSIGN(auto row, db.query_row(sql, id.text()));
  if (!row) return std::unexpected(StorageError::not_found("bill"));
  return row::read_row(sale_rows::kSale, *row);
}

// Leaves out the deleted_at test on purpose of the lookup: a repeated request must find its bill
// even after deletion. No match is a success holding an empty optional.
StorageResult<std::optional<RowId>> find_sale_by_request(Db& db, const RowId& request_id) {
  RV_ASSIGN(auto row, db.query_row("SELECT id FROM sales WHERE request_id = ?1", request_id.text()));
  if (!row) return std::optional<RowId>{};
  RV_ASSIGN(RowId id, column_row_id(*row, 0));
  return std::optional<RowId>{id};
}

// Answers for soft-deleted bills too. Here a missing row is an error, unlike in
// find_sale_by_request, because the caller already holds a bill id.
StorageResult<RowId> load_sale_request_id(Db& db, const RowId& sale_id) {
  RV_ASSIGN(auto row, db.query_row("SELECT request_id FROM sales WHERE id = ?1", sale_id.text()));
  if (!row) return std::unexpected(StorageError::not_found("bill"));
  return column_row_id(*row, 0);
}

// Newest goes by created_at, not by bill_date, so a backdated bill saved last still wins. Equal
// times fall to the higher rowid. Cancelled bills are passed over, and a customer with none left
// gets an empty optional.
StorageResult<std::optional<RowId>> find_last_posted_sale(Db& db, const RowId& customer_id) {
  RV_ASSIGN(auto row, db.query_row("SELECT id FROM sales WHERE customer_id = ?1 AND status = 'posted'\n"
                                   "AND deleted_at IS NULL ORDER BY created_at DESC, rowid DESC LIMIT 1",
                                   customer_id.text()));
  if (!row) return std::optional<RowId>{};
  RV_ASSIGN(RowId id, column_row_id(*row, 0));
  return std::optional<RowId>{id};
}

StorageResult<bool> sale_has_returns(Db& db, const RowId& sale_id) {
  // The row's content does not matter, only whether one exists, hence the constant 1. Soft-deleted
  // returns do not count.
  RV_ASSIGN(auto row, db.query_row("SELECT 1 FROM sale_returns WHERE sale_id = ?1 AND deleted_at IS NULL",
                                   sale_id.text()));
  return row.has_value();
}

// An unknown bill id gives an empty list and no error; a caller that must tell the two apart needs
// get_sale.
StorageResult<std::vector<SaleLine>> list_sale_lines(Db& db, const RowId& sale_id) {
  static const std::string sql =
      fmt::format("SELECT {} FROM sale_lines WHERE sale_id = ?1 AND deleted_at IS NULL ORDER BY position",
                  row::select_list(sale_rows::kLine));
  RV_ASSIGN(Stmt stmt, db.prepare(sql));
  stmt.bind_all(sale_id.text());
  return collect_rows(stmt, row::row_reader(sale_rows::kLine));
}

StorageResult<std::vector<RowId>> list_unloose_sale_medicines(Db& db, const RowId& sale_id) {
  // sell_loose comes from the medicine as it is now, not from the bill line. DISTINCT folds a
  // medicine sold from two batches into one id. With no ORDER BY, callers must not rely on the
  // order.
  RV_ASSIGN(Stmt stmt, db.prepare("SELECT DISTINCT l.medicine_id FROM sale_lines l "
                                  "JOIN medicines m ON m.id = l.medicine_id "
                                  "WHERE l.sale_id = ?1 AND l.deleted_at IS NULL AND m.sell_loose = 0"));
  stmt.bind_all(sale_id.text());
  return collect_rows(stmt, [](const Stmt& row) { return column_row_id(row, 0); });
}

// Payments have no position column to sort by, so created_at orders them and rowid settles equal
// times, as when one posting writes several.
StorageResult<std::vector<SalePayment>> list_sale_payments(Db& db, const RowId& sale_id) {
  static const std::string sql =
      fmt::format("SELECT {} FROM sale_payments WHERE sale_id = ?1 AND deleted_at IS NULL "
                  "ORDER BY created_at, rowid",
                  row::select_list(sale_rows::kPayment));
  RV_ASSIGN(Stmt stmt, db.prepare(sql));
  stmt.bind_all(sale_id.text());
  return collect_rows(stmt, row::row_reader(sale_rows::kPayment));
}

}  // namespace rv::storage
