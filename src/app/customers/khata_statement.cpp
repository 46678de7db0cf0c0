#include "app/customers/khata_statement.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/auth/user_store.hpp"
#include "app/customers/khata_ledger.hpp"
#include "app/frame/locked_read.hpp"
#include "app/frame/statement_rows.hpp"
#include "app/frame/transaction.hpp"
#include "domain/dates.hpp"
#include "domain/try.hpp"
#include "domain/unicode.hpp"
#include "storage/customers/customer_store.hpp"
#include "storage/row_reads.hpp"

namespace rv::app {
namespace {

constexpr std::string_view kStatementRowsSql =
    "SELECT k.entry_date, k.created_at, k.kind, k.amount, k.mode, k.note, "
    "coalesce(k.receipt_no, s.bill_no, sr.return_no, ''), coalesce(s.id, sr.sale_id), "
    "u.display_name "
    "FROM khata k "
    "LEFT JOIN sales s ON k.ref_entity = 'sales' AND s.id = k.ref_id "
    "LEFT JOIN sale_returns sr ON k.ref_entity = 'sale_returns' AND sr.id = k.ref_id "
    "LEFT JOIN users u ON u.id = k.created_by "
    "WHERE k.customer_id = ?1 AND (?2 = '' OR k.entry_date >= ?2) AND (?3 = '' OR k.entry_date <= "
    "?3) "
    "ORDER BY k.entry_date, k.created_at, k.rowid";

// One row of the statement query, balance 0 (the walk fills it in).
storage::StorageResult<KhataStatementRow> map_khata_row(const storage::Stmt& stmt) {
  KhataStatementRow row;
  row.date = stmt.text(0);
  row.at = stmt.int64(1);
  auto kind = parse_khata_kind(stmt.text(2));
  if (!kind) return std::unexpected(storage::column_conversion_error(2, kind.error()));
  row.kind = *kind;
  row.amount = stmt.int64(3);
  if (std::string mode = stmt.text(4); !mode.empty()) {
    auto parsed = domain::parse_payment_mode(mode);
    if (!parsed) return std::unexpected(storage::column_conversion_error(4, parsed.error()));
    row.mode = *parsed;
  }
  row.note = stmt.text(5);
  row.reference = stmt.text(6);
  RV_ASSIGN(row.sale_id, storage::column_opt_row_id(stmt, 7));
  row.by_name = stmt.opt_text(8);
  return row;
}

}  // namespace

AppResult<std::string> check_statement_date(std::string_view text, std::string_view label) {
  const std::string_view trimmed = domain::trim_unicode(text);
  if (trimmed.empty()) return std::string();
  if (!domain::parse_date(trimmed)) {
    return std::unexpected(validation_error(fmt::format("{} is not a date", label)));
  }
  return std::string(trimmed);
}

storage::StorageResult<KhataStatement> load_khata_statement(storage::Db& db,
                                                            const storage::RowId& customer_id,
                                                            std::string_view from,
                                                            std::string_view to) {
  KhataStatement st;
  RV_ASSIGN(st.customer, storage::load_customer(db, customer_id));
  st.from = std::string(from);
  st.to = std::string(to);
  const std::string id = customer_id.text();
  if (!from.empty()) {
    RV_ASSIGN(st.opening, db.query_int("SELECT coalesce(sum(amount), 0) FROM khata "
                                       "WHERE customer_id = ?1 AND entry_date < ?2",
                                       id, from));
  }
  RV_ASSIGN(auto stmt, db.prepare(kStatementRowsSql));
  stmt.bind_all(id, from, to);
  domain::RunningBalance walk{st.opening};
  RV_ASSIGN(st.rows, collect_statement_rows(stmt, map_khata_row, walk));
  st.closing = walk.balance;
  st.debits = walk.debits;
  st.credits = walk.credits;
  return st;
}

AppResult<KhataStatement> khata_statement(AppState& app, const Actor&, const StatementArgs& in) {
  RV_ASSIGN(std::string from, check_statement_date(in.from, "From"));
  RV_ASSIGN(std::string to, check_statement_date(in.to, "To"));
  return read_locked(
      app, [&](storage::Db& db) { return load_khata_statement(db, in.customer_id, from, to); });
}

AppResult<void> audit_statement_print(storage::Db& db, const Actor& actor,
                                      const storage::RowId& customer_id, std::string_view from,
                                      std::string_view to) {
  AuditNote note{actor.user_id, "customers.statement", storage::customer_entity(customer_id),
                 nlohmann::json{{"from", from}, {"to", to}}};
  return in_transaction(db, std::move(note),
                        [](storage::Db&) -> storage::StorageResult<void> { return {}; });
}

AppResult<StatementPrint> build_statement_print(AppState& app, const Actor& actor,
                                                const StatementArgs& in) {
  RV_ASSIGN(std::string from, check_statement_date(in.from, "From"));
  RV_ASSIGN(std::string to, check_statement_date(in.to, "To"));
  RV_ASSIGN(ShopSettings settings, load_settings(app));
  StatementPrint print{{}, std::move(settings), {}, domain::today_text()};
  RV_ASSIGN(DbGuard db, lock_db(app));
  auto built = [&]() -> AppResult<void> {
    auto statement = load_khata_statement(*db, in.customer_id, from, to);
    if (!statement) return std::unexpected(map_storage_error(statement.error()));
    print.statement = std::move(*statement);
    auto user = get_user(*db, actor.user_id);
    if (!user) return std::unexpected(map_storage_error(user.error()));
    print.printed_by = std::move(user->display_name);
    return audit_statement_print(*db, actor, in.customer_id, from, to);
  }();
  unlock_db(std::move(db));
  if (!built) return std::unexpected(std::move(built).error());
  return print;
}

}  // namespace rv::app
