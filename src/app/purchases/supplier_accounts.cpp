#include "app/purchases/supplier_accounts.hpp"

#include <nlohmann/json.hpp>

#include "app/frame/locked_read.hpp"
#include "app/frame/statement_rows.hpp"
#include "app/frame/text_input.hpp"
#include "app/frame/transaction.hpp"
#include "app/purchases/supplier_ledger.hpp"
#include "domain/dates.hpp"
#include "domain/try.hpp"
#include "domain/unicode.hpp"
#include "storage/row_reads.hpp"

namespace rv::app {
namespace {

constexpr std::string_view kStatementRowsSql =
    "SELECT l.entry_date, l.created_at, l.kind, l.amount, l.mode, l.pay_ref, l.note, "
    "coalesce(l.voucher_no, p.grn_no || ' · ' || p.invoice_no, r.dn_no, ''), p.id, "
    "u.display_name, r.id, CASE WHEN l.kind = 'payment' THEN l.id END "
    "FROM supplier_ledger l "
    "LEFT JOIN purchases p ON l.ref_entity = 'purchases' AND p.id = l.ref_id "
    "LEFT JOIN purchase_returns r ON l.ref_entity = 'purchase_returns' AND r.id = l.ref_id "
    "LEFT JOIN users u ON u.id = l.created_by "
    "WHERE l.supplier_id = ?1 AND (?2 = '' OR l.entry_date >= ?2) "
    "AND (?3 = '' OR l.entry_date <= ?3) "
    "ORDER BY l.entry_date, l.created_at, l.rowid";

AppResult<std::string> check_ledger_date(std::string_view text) {
  const std::string_view trimmed = domain::trim_unicode(text);
  if (trimmed.empty()) return std::string();
  if (!domain::parse_date(trimmed)) {
    return std::unexpected(validation_error("Date is not a valid date"));
  }
  return std::string(trimmed);
}

}  // namespace

AppResult<SupplierPage> list_suppliers(AppState& app, const Actor&, const ListSuppliersArgs& in) {
  if (domain::count_code_points(in.query.q) > kMaxSearchChars) {
    return std::unexpected(validation_error("Search text is too long"));
  }
  return read_locked(app, [&](storage::Db& db) { return query_supplier_page(db, in.query); });
}

AppResult<Supplier> get_supplier(AppState& app, const Actor&, const GetSupplierArgs& in) {
  return read_locked(app, [&](storage::Db& db) { return load_supplier(db, in.id); });
}

storage::StorageResult<SupplierLedgerRow> map_supplier_ledger_row(const storage::Stmt& stmt) {
  SupplierLedgerRow row;
  row.date = stmt.text(0);
  row.at = stmt.int64(1);
  auto kind = parse_supplier_ledger_kind(stmt.text(2));
  if (!kind) return std::unexpected(storage::column_conversion_error(2, kind.error()));
  row.kind = *kind;
  row.amount = stmt.int64(3);
  if (std::string mode = stmt.text(4); !mode.empty()) {
    auto parsed = domain::parse_supplier_pay_mode(mode);
    if (!parsed) return std::unexpected(storage::column_conversion_error(4, parsed.error()));
    row.mode = *parsed;
  }
  row.pay_ref = stmt.text(5);
  row.note = stmt.text(6);
  row.reference = stmt.text(7);
  RV_ASSIGN(row.purchase_id, storage::column_opt_row_id(stmt, 8));
  row.by_name = stmt.opt_text(9);
  RV_ASSIGN(row.return_id, storage::column_opt_row_id(stmt, 10));
  RV_ASSIGN(row.payment_id, storage::column_opt_row_id(stmt, 11));
  return row;
}

storage::StorageResult<SupplierStatement> load_supplier_statement(storage::Db& db,
                                                                  const storage::RowId& supplier_id,
                                                                  std::string_view from,
                                                                  std::string_view to) {
  SupplierStatement st;
  RV_ASSIGN(st.supplier, load_supplier(db, supplier_id));
  st.from = std::string(from);
  st.to = std::string(to);
  const std::string id = supplier_id.text();
  if (!from.empty()) {
    RV_ASSIGN(st.opening, db.query_int("SELECT coalesce(sum(amount), 0) FROM supplier_ledger "
                                       "WHERE supplier_id = ?1 AND entry_date < ?2",
                                       id, from));
  }
  RV_ASSIGN(auto stmt, db.prepare(kStatementRowsSql));
  stmt.bind_all(id, from, to);
  domain::RunningBalance walk{st.opening};
  RV_ASSIGN(st.rows, collect_statement_rows(stmt, map_supplier_ledger_row, walk));
  st.closing = walk.balance;
  st.debits = walk.debits;
  st.credits = walk.credits;
  return st;
}

AppResult<SupplierStatement> build_supplier_ledger(AppState& app, const Actor&,
                                                   const SupplierLedgerArgs& in) {
  RV_ASSIGN(std::string from, check_ledger_date(in.from));
  RV_ASSIGN(std::string to, check_ledger_date(in.to));
  auto statement = read_locked(
      app, [&](storage::Db& db) { return load_supplier_statement(db, in.supplier_id, from, to); });
  // The answer carries the arguments as they were sent.
  if (statement) {
    statement->from = in.from;
    statement->to = in.to;
  }
  return statement;
}

AppResult<void> write_supplier_adjustment(storage::Db& db, const Actor& actor,
                                          const storage::RowId& supplier_id,
                                          std::string_view entry_date, domain::Paise amount,
                                          std::string_view reason) {
  SupplierLedgerEntry entry{.supplier_id = supplier_id,
                            .entry_date = std::string(entry_date),
                            .kind = SupplierLedgerKind::Adjust,
                            .amount = amount,
                            .note = std::string(reason)};
  AuditNote note{actor.user_id, "suppliers.adjust", supplier_entity(supplier_id),
                 nlohmann::json{{"amount", amount}, {"reason", reason}}};
  return in_transaction(db, std::move(note), [&](storage::Db& tx) -> storage::StorageResult<void> {
    RV_TRY(append_supplier_ledger(tx, actor, entry));
    return {};
  });
}

AppResult<Supplier> post_supplier_correction(AppState& app, const Actor& actor,
                                             const AdjustSupplierArgs& in) {
  const std::string today = domain::today_text();
  RV_ASSIGN(std::string reason, clean_text_input(in.reason, 200, "Reason"));
  if (reason.empty()) return std::unexpected(validation_error("Give a reason for the correction"));
  if (in.amount == 0) return std::unexpected(validation_error("Enter the amount"));
  if (in.amount > domain::kMaxEnteredAmount || in.amount < -domain::kMaxEnteredAmount) {
    return std::unexpected(validation_error("Amount is too large"));
  }
  RV_ASSIGN(DbGuard db, lock_db(app));
  auto corrected = [&]() -> AppResult<Supplier> {
    if (auto supplier = load_supplier(*db, in.supplier_id); !supplier) {
      return std::unexpected(map_storage_error(supplier.error()));
    }
    RV_TRY(write_supplier_adjustment(*db, actor, in.supplier_id, today, in.amount, reason));
    auto supplier = load_supplier(*db, in.supplier_id);
    if (!supplier) return std::unexpected(map_storage_error(supplier.error()));
    return std::move(*supplier);
  }();
  unlock_db(std::move(db));
  return corrected;
}

}  // namespace rv::app
