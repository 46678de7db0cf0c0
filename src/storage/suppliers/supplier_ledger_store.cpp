/*
 * Appends supplier ledger rows and reads them back as payments, sums, bills and statements. Most
 * reads rest on a row layout that pairs an SQL expression with a struct member; the same layout
 * gives both the select list and the row reader, which keeps column order and members in step.
 * Amounts are signed: positive raises what the shop owes, and payments are stored negative.
 * Statement order is entry date, creation time, then rowid, and the balance after a payment must
 * use the same order as the statement rows to agree with them.
 */
#include "storage/suppliers/supplier_ledger_store.hpp"

#include <string>

#include <fmt/format.h>

#include "domain/try.hpp"
#include "storage/row_layout.hpp"
#include "storage/row_reads.hpp"
#include "storage/rows.hpp"
#include "storage/suppliers/supplier_store.hpp"

namespace rv::storage {

// Indexes by the enumerator's value, so the names must keep the declaration order and kind must be
// a declared enumerator; the index isn't checked.
std::string_view supplier_ledger_kind_text(SupplierLedgerKind kind) {
  return kSupplierLedgerKindNames[static_cast<std::size_t>(kind)];
}

// The position of the match is the enumerator: "payment" sits at index 2 and gives Payment. The
// comparison is exact, so "Payment" and an empty text are both refused.
domain::DomainResult<SupplierLedgerKind> parse_supplier_ledger_kind(std::string_view text) {
  for (std::size_t i = 0; i < kSupplierLedgerKindNames.size(); ++i) {
    if (kSupplierLedgerKindNames[i] == text) return static_cast<SupplierLedgerKind>(i);
  }
  return std::unexpected(domain::DomainError::invalid(fmt::format("ledger kind {}", text)));
}

StorageResult<void> append_supplier_ledger_row(Db& db, const InstallIdentity& identity, const RowId& id,
                                               const SupplierLedgerEntry& e) {
  // The amount is written with the sign it arrives with, so a payment of 50000 must be passed as
  // -50000; the payment layout negates it again on reading. The reference's entity and id are set
  // together or left out together, because the statement's joins need both.
  return insert_row(db, kSupplierLedgerTable, identity, id,
                    {{"supplier_id", e.supplier_id},
                     {"entry_date", e.entry_date},
                     {"kind", supplier_ledger_kind_text(e.kind)},
                     {"amount", e.amount},
                     {"mode", e.mode ? domain::supplier_pay_mode_text(*e.mode) : std::string_view()},
                     {"pay_ref", e.pay_ref},
                     {"note", e.note},
                     {"ref_entity", e.reference ? SqlValue(e.reference->entity) : SqlValue()},
                     {"ref_id", e.reference ? SqlValue(e.reference->id) : SqlValue()},
                     {"request_id", e.request_id},
                     {"voucher_no", e.voucher_no}});
}

// The rows read here; a namespace of their own keeps the short kind names out of the file.
namespace ledger_rows {
using namespace row;

// A payment mode stored '' on the rows that are not payments.
struct OptPayMode {
  using value_type = std::optional<domain::SupplierPayMode>;
  // An empty text means no mode and is a valid result. Any other word the domain parser refuses
  // fails the read, with the column and the refused value kept in the error.
  static StorageResult<value_type> read(const Stmt& s, int col) {
    const std::string text = s.text(col);
    if (text.empty()) return value_type{};
    auto mode = domain::parse_supplier_pay_mode(text);
    if (!mode) return std::unexpected(column_conversion_error(col, std::move(mode).error()));
    return value_type{*mode};
  }
};

constexpr auto kHit = row_layout(
    col<Id>("id", &SupplierPaymentHit::id),
    col<Id>("supplier_id", &SupplierPaymentHit::supplier_id));

// Over supplier_ledger l and the user who wrote the row (u).
constexpr auto kPayment = row_layout(
    col<Id>("l.id", &SupplierPayment::id),
    col<Id>("l.supplier_id", &SupplierPayment::supplier_id),
    col<Text>("coalesce(l.voucher_no, '')", &SupplierPayment::voucher_no),
    col<Text>("l.entry_date", &SupplierPayment::date),
    col<I64>("-l.amount", &SupplierPayment::amount),
    col<Enum<&domain::parse_supplier_pay_mode>>("l.mode", &SupplierPayment::mode),
    col<Text>("l.pay_ref", &SupplierPayment::pay_ref),
    col<Text>("l.note", &SupplierPayment::note),
    col<OptText>("u.display_name", &SupplierPayment::by_name));

// A CASE without ELSE gives NULL, which sum skips, and coalesce turns a sum over nothing into 0.
// Opening 1000, adjustments 200 and -50, payment -300 and return -100 give unbilled 1200 and
// credit 450. Purchase and cancel rows enter neither sum, as bills are read separately by
// load_bill_claims.
constexpr auto kSums = row_layout(
    col<I64>("coalesce(sum(CASE WHEN kind IN ('opening','adjust') AND amount > 0 THEN amount END), 0)",
             &SupplierLedgerSums::unbilled),
    col<I64>("-coalesce(sum(CASE WHEN kind IN ('payment','return') "
             "OR (kind = 'adjust' AND amount < 0) THEN amount END), 0)",
             &SupplierLedgerSums::credit));

constexpr auto kClaim = row_layout(
    col<Id>("id", &BillClaim::purchase_id),
    col<I64>("total", &BillClaim::total));

// Over supplier_ledger l, the bill (p) or debit note (r) it names and its writer (u).
constexpr auto kStatementRow = row_layout(
    col<Text>("l.entry_date", &SupplierLedgerRow::date),
    col<I64>("l.created_at", &SupplierLedgerRow::at),
    col<Enum<&parse_supplier_ledger_kind>>("l.kind", &SupplierLedgerRow::kind),
    col<I64>("l.amount", &SupplierLedgerRow::amount),
    col<OptPayMode>("l.mode", &SupplierLedgerRow::mode),
    col<Text>("l.pay_ref", &SupplierLedgerRow::pay_ref),
    col<Text>("l.note", &SupplierLedgerRow::note),
    col<Text>("coalesce(l.voucher_no, p.grn_no || ' · ' || p.invoice_no, r.dn_no, '')",
              &SupplierLedgerRow::reference),
    col<OptId>("p.id", &SupplierLedgerRow::purchase_id),
    col<OptText>("u.display_name", &SupplierLedgerRow::by_name),
    col<OptId>("r.id", &SupplierLedgerRow::return_id),
    col<OptId>("CASE WHEN l.kind = 'payment' THEN l.id END", &SupplierLedgerRow::payment_id));

}  // namespace ledger_rows

StorageResult<std::optional<SupplierPaymentHit>> find_supplier_payment_by_request(Db& db,
                                                                                  const RowId& request_id) {
  // Formatted once, on the first call; the text depends only on a constant layout, so later calls
  // can share it. The search isn't narrowed by supplier or kind.
  static const std::string sql = fmt::format("SELECT {} FROM supplier_ledger WHERE request_id = ?1",
                                             row::select_list(ledger_rows::kHit));
  RV_ASSIGN(auto stmt, db.prepare(sql));
  stmt.bind(1, request_id.text());
  return next_row(stmt, row::row_reader(ledger_rows::kHit));
}

StorageResult<std::optional<SupplierPayment>> load_supplier_payment(Db& db, const RowId& id) {
  // The kind test makes the id of, say, a purchase row give none instead of a payment with a
  // negated amount. The left join keeps a payment whose writer has no user row, leaving by_name
  // empty.
  static const std::string sql = fmt::format(
      "SELECT {} FROM supplier_ledger l LEFT JOIN users u ON u.id = l.created_by "
      "WHERE l.id = ?1 AND l.kind = 'payment'",
      row::select_list(ledger_rows::kPayment));
  RV_ASSIGN(auto stmt, db.prepare(sql));
  stmt.bind(1, id.text());
  return next_row(stmt, row::row_reader(ledger_rows::kPayment));
}

// Joins the payment p to its supplier's rows a and compares the three order columns as one tuple,
// so a later column counts only when the earlier ones tie. With 1000 on day one, then a payment of
// -300 and a later purchase of 500 on day two, the result is 700. An id that matches no row sums
// nothing and gives 0, not an error.
StorageResult<domain::Paise> balance_after_payment(Db& db, const RowId& payment_id) {
  return db.query_int(
      "SELECT coalesce(sum(a.amount), 0) FROM supplier_ledger a, supplier_ledger p "
      "WHERE p.id = ?1 AND a.supplier_id = p.supplier_id "
      "AND (a.entry_date, a.created_at, a.rowid) <= (p.entry_date, p.created_at, p.rowid)",
      payment_id.text());
}

StorageResult<SupplierLedgerSums> load_supplier_ledger_sums(Db& db, const RowId& supplier_id) {
  static const std::string sql = fmt::format("SELECT {} FROM supplier_ledger WHERE supplier_id = ?1",
                                             row::select_list(ledger_rows::kSums));
  RV_ASSIGN(auto found, db.query_row(sql, supplier_id.text()));
  // An aggregate without GROUP BY returns one row even for a supplier with no ledger rows, so that
  // case gives two zeros and doesn't end here.
  if (!found) return std::unexpected(Db::no_row_error());
  // The values are read while found still holds the statement on its row; destroying it resets the
  // statement and returns it to the cache.
  return row::read_row(ledger_rows::kSums, *found);
}

StorageResult<std::vector<BillClaim>> load_bill_claims(Db& db, const RowId& supplier_id) {
  // The rowid settles bills with equal invoice date and creation time, so the order in which they
  // claim credit is the same on every call.
  static const std::string sql = fmt::format(
      "SELECT {} FROM purchases WHERE supplier_id = ?1 AND status = 'posted' AND deleted_at IS NULL "
      "ORDER BY invoice_date, created_at, rowid",
      row::select_list(ledger_rows::kClaim));
  RV_ASSIGN(auto stmt, db.prepare(sql));
  stmt.bind(1, supplier_id.text());
  return collect_rows(stmt, row::row_reader(ledger_rows::kClaim));
}

// The strict comparison meets the inclusive start of load_supplier_ledger_rows, so a row dated on
// from is counted there and not twice. Dates are year-first text and compare in date order. An
// empty from has nothing before it and gives 0, matching the statement's open start.
StorageResult<domain::Paise> supplier_balance_before(Db& db, const RowId& supplier_id,
                                                     std::string_view from) {
  return db.query_int("SELECT coalesce(sum(amount), 0) FROM supplier_ledger "
                      "WHERE supplier_id = ?1 AND entry_date < ?2",
                      supplier_id.text(), from);
}

StorageResult<std::vector<SupplierLedgerRow>> load_supplier_ledger_rows(Db& db, const RowId& supplier_id,
                                                                       std::string_view from,
                                                                       std::string_view to) {
  // Each document join also tests ref_entity, so an id is looked up only in the table it belongs
  // to. Without a matching bill, the joined GRN and invoice text is NULL, and the reference falls
  // through to the debit note number, then to an empty text.
  static const std::string sql = fmt::format(
      "SELECT {} FROM supplier_ledger l "
      "LEFT JOIN purchases p ON l.ref_entity = 'purchases' AND p.id = l.ref_id "
      "LEFT JOIN purchase_returns r ON l.ref_entity = 'purchase_returns' AND r.id = l.ref_id "
      "LEFT JOIN users u ON u.id = l.created_by "
      "WHERE l.supplier_id = ?1 AND (?2 = '' OR l.entry_date >= ?2) "
      "AND (?3 = '' OR l.entry_date <= ?3) "
      "ORDER BY l.entry_date, l.created_at, l.rowid",
      row::select_list(ledger_rows::kStatementRow));
  RV_ASSIGN(auto stmt, db.prepare(sql));
  // Arguments are bound by position and must follow ?1, ?2, ?3; from and to are each bound once
  // though the SQL uses them twice. A caller filling in balances starts from
  // supplier_balance_before: 1000 brought forward, then rows of 500 and -300, gives 1500 and 1200.
  stmt.bind_all(supplier_id.text(), from, to);
  return collect_rows(stmt, row::row_reader(ledger_rows::kStatementRow));
}

}  // namespace rv::storage
