/*
 * Produces a customer's account for a period, either for the screen or as a print that leaves an
 * audit entry. Both ways check the two dates first, then hold the database lock while
 * load_khata_statement reads the customer, the opening balance and the rows, so the parts agree
 * with each other. The running balance is computed here, row by row, from the signed amounts. The
 * print adds the shop settings, the user's name and today's date.
 */
#include "app/customers/khata_statement.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/customers/khata_ledger.hpp"
#include "app/base/locked_read.hpp"
#include "app/base/mapped.hpp"
#include "app/base/transaction.hpp"
#include "domain/dates.hpp"
#include "domain/running_balance.hpp"
#include "domain/try.hpp"
#include "domain/unicode.hpp"
#include "storage/customers/customer_store.hpp"
#include "storage/customers/khata_store.hpp"
#include "storage/row_reads.hpp"
#include "storage/users/user_store.hpp"

namespace rv::app {
namespace {

// One line of the statement as the customer's page shows it, balance 0 (the walk fills it in).
// A stored kind or mode outside the known texts fails as the read of its column.
storage::StorageResult<KhataStatementRow> khata_statement_row(storage::KhataStatementLine line) {
  KhataStatementRow row;
  row.date = std::move(line.date);
  row.at = line.at;
  auto kind = parse_khata_kind(line.kind);
  if (!kind) return std::unexpected(storage::column_conversion_error(2, kind.error()));
  row.kind = *kind;
  row.amount = line.amount;
  // An empty stored mode means none was given, so row.mode stays unset and the text is not parsed
  // as a mode.
  if (!line.mode.empty()) {
    auto parsed = domain::parse_payment_mode(line.mode);
    if (!parsed) return std::unexpected(storage::column_conversion_error(4, parsed.error()));
    row.mode = *parsed;
  }
  row.note = std::move(line.note);
  row.reference = std::move(line.reference);
  row.sale_id = line.sale_id;
  row.by_name = std::move(line.by_name);
  return row;
}

}  // namespace

AppResult<std::string> check_statement_date(std::string_view text, std::string_view label) {
  const std::string_view trimmed = domain::trim_unicode(text);
  // Blank text is accepted as an empty string, which the loader reads as an open end, so "   " and
  // "" behave alike.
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
  // Without a start date nothing is brought forward, and the opening balance keeps its default of
  // 0.
  if (!from.empty()) {
    RV_ASSIGN(st.opening, storage::read_khata_opening(db, customer_id, from));
  }
  RV_ASSIGN(std::vector<storage::KhataStatementLine> lines,
            storage::load_khata_statement_lines(db, customer_id, from, to));
  // The walk starts at the opening balance, but its debits and credits cover just the period's
  // rows. An opening of 1000 followed by 700, -200 and -500 gives balances 1700, 1500 and 1000,
  // with debits 700 and credits 700. With no rows the closing balance equals the opening one.
  domain::RunningBalance walk{st.opening};
  st.rows.reserve(lines.size());
  for (storage::KhataStatementLine& line : lines) {
    RV_ASSIGN(KhataStatementRow row, khata_statement_row(std::move(line)));
    // The rows must be walked in the order they were loaded, because each balance builds on the
    // one before. A sum that overflows ends the whole statement here.
    RV_ASSIGN(row.balance, walk.add(row.amount));
    st.rows.push_back(std::move(row));
  }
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
  // The body does nothing because the audit note is all there is to write; the transaction exists
  // to commit that note.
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
  // The work runs in a lambda so that an early return from a failed step lands in built, and
  // control still reaches the unlock below.
  auto built = [&]() -> AppResult<void> {
    RV_ASSIGN(print.statement, read_or_map(load_khata_statement(*db, in.customer_id, from, to)));
    RV_ASSIGN(auto user, read_or_map(storage::get_user(*db, actor.user_id)));
    print.printed_by = std::move(user.display_name);
    // The audit entry comes last, after the statement and the user have been read, so a print that
    // cannot be put together is not logged as made.
    return audit_statement_print(*db, actor, in.customer_id, from, to);
  }();
  unlock_db(std::move(db));
  if (!built) return std::unexpected(std::move(built).error());
  return print;
}

}  // namespace rv::app
