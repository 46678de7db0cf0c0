/*
 * Lists and reads suppliers, builds a supplier's statement for a period and posts corrections to
 * an account. The two plain reads and the statement run inside read_locked, while a correction
 * takes the lock itself, since its check, its write and its read back belong together.
 * load_supplier_statement works on dates that are already checked, and build_supplier_ledger does
 * that checking for it. The running balances are worked out here, by walking the rows forward from
 * the opening figure.
 */
#include "app/purchases/supplier_accounts.hpp"

#include <nlohmann/json.hpp>

#include "app/base/mapped.hpp"
#include "app/base/locked_read.hpp"
#include "app/base/text_input.hpp"
#include "app/base/transaction.hpp"
#include "app/purchases/supplier_ledger.hpp"
#include "domain/dates.hpp"
#include "domain/try.hpp"
#include "domain/unicode.hpp"
#include "domain/running_balance.hpp"
#include "storage/suppliers/supplier_ledger_store.hpp"
#include "storage/suppliers/supplier_store.hpp"

namespace rv::app {
namespace {

// Blank text is accepted as an open end and comes back empty. A real date comes back trimmed, so "
// 2025-04-03 " reaches the store as "2025-04-03".
AppResult<std::string> check_ledger_date(std::string_view text) {
  const std::string_view trimmed = domain::trim_unicode(text);
  if (trimmed.empty()) return std::string();
  if (!domain::parse_date(trimmed)) {
    return std::unexpected(validation_error("Date is not a valid date"));
  }
  return std::string(trimmed);
}

}  // namespace

AppResult<storage::SupplierPage> list_suppliers(AppState& app, const Actor&, const ListSuppliersArgs& in) {
  // The limit counts code points rather than bytes, so text in a multi-byte script gets the same
  // allowance as ASCII.
  if (domain::count_code_points(in.query.q) > kMaxSearchChars) {
    return std::unexpected(validation_error("Search text is too long"));
  }
  return read_locked(app, [&](storage::Db& db) { return storage::query_supplier_page(db, in.query); });
}

AppResult<storage::Supplier> get_supplier(AppState& app, const Actor&, const GetSupplierArgs& in) {
  return read_locked(app, [&](storage::Db& db) { return storage::load_supplier(db, in.id); });
}

storage::StorageResult<SupplierStatement> load_supplier_statement(storage::Db& db,
                                                                  const storage::RowId& supplier_id,
                                                                  std::string_view from,
                                                                  std::string_view to) {
  SupplierStatement st;
  RV_ASSIGN(st.supplier, storage::load_supplier(db, supplier_id));
  st.from = std::string(from);
  st.to = std::string(to);
  // With an open start nothing lies before the period, so opening keeps its default of 0.
  if (!from.empty()) {
    RV_ASSIGN(st.opening, storage::supplier_balance_before(db, supplier_id, from));
  }
  RV_ASSIGN(st.rows, storage::load_supplier_ledger_rows(db, supplier_id, from, to));
  // Starting from the opening balance makes each row show the whole account, not just the period:
  // 10000 brought forward, then 50000 and -20000, gives 60000 and 40000. The order in which the
  // rows were loaded therefore matters. If add fails, the whole statement fails.
  domain::RunningBalance walk{st.opening};
  for (storage::SupplierLedgerRow& row : st.rows) {
    RV_ASSIGN(row.balance, walk.add(row.amount));
  }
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
  // The amount is not checked here; append_supplier_ledger refuses zero and oversized values
  // inside the transaction.
  SupplierLedgerEntry entry{.supplier_id = supplier_id,
                            .entry_date = std::string(entry_date),
                            .kind = SupplierLedgerKind::Adjust,
                            .amount = amount,
                            .note = std::string(reason)};
  AuditNote note{actor.user_id, "suppliers.adjust", storage::supplier_entity(supplier_id),
                 nlohmann::json{{"amount", amount}, {"reason", reason}}};
  return in_transaction(db, std::move(note), [&](storage::Db& tx) -> storage::StorageResult<void> {
    RV_TRY(append_supplier_ledger(tx, actor, entry));
    return {};
  });
}

AppResult<storage::Supplier> post_supplier_correction(AppState& app, const Actor& actor,
                                             const AdjustSupplierArgs& in) {
  const std::string today = domain::today_text();
  RV_ASSIGN(std::string reason, clean_text_input(in.reason, 200, "Reason"));
  // This tests the cleaned text, so a reason made only of spaces is refused as missing.
  if (reason.empty()) return std::unexpected(validation_error("Give a reason for the correction"));
  if (in.amount == 0) return std::unexpected(validation_error("Enter the amount"));
  // Either sign is valid, so both limits are tested. Comparing with the negated limit avoids
  // negating the amount itself, which would overflow for the lowest possible value.
  if (in.amount > domain::kMaxEnteredAmount || in.amount < -domain::kMaxEnteredAmount) {
    return std::unexpected(validation_error("Amount is too large"));
  }
  RV_ASSIGN(DbGuard db, lock_db(app));
  // The early returns hidden in the macros leave only this lambda, so unlock_db below runs after a
  // refusal as well as after a success.
  auto corrected = [&]() -> AppResult<storage::Supplier> {
    // The loaded record is dropped; the call is there to refuse an unknown supplier before
    // anything is written.
    RV_TRY(read_or_map(storage::load_supplier(*db, in.supplier_id)));
    RV_TRY(write_supplier_adjustment(*db, actor, in.supplier_id, today, in.amount, reason));
    // A second read is needed because the balance must include the row just added.
    return read_or_map(storage::load_supplier(*db, in.supplier_id));
  }();
  unlock_db(std::move(db));
  return corrected;
}

}  // namespace rv::app
