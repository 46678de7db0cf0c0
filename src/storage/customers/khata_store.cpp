/*
 * Writes khata rows, promises and reminders through insert_row and soft_delete, and reads them
 * back with SQL whose column lists come from the layouts in khata_rows. A layout supplies both the
 * select list and the row reader, so the selected columns and the fields they fill stay in step.
 * Lookups of one row return an empty optional when nothing matches, and lists are read in full
 * before they are returned. The open promise and the ledger walk are split into a prepare and a
 * read, so that one statement serves many customers; the prepare has to come first.
 */
#include "storage/customers/khata_store.hpp"

#include <string>

#include <fmt/format.h>

#include "domain/try.hpp"
#include "storage/customers/customer_store.hpp"
#include "storage/row_layout.hpp"
#include "storage/row_reads.hpp"
#include "storage/rows.hpp"

namespace rv::storage {

// A row without a ref gets the empty SqlValue in both ref columns, so entity and id are set or
// unset together. The amount goes in with its sign as given, and the readers expect payments to be
// negative: 500 rupees received is stored as -50000 paise, which load_khata_payment turns back
// into 50000.
StorageResult<void> append_khata_row(Db& db, const InstallIdentity& identity, const RowId& id,
                                     const KhataEntry& e) {
  return insert_row(db, kKhataTable, identity, id,
                    {{"customer_id", e.customer_id},
                     {"entry_date", e.entry_date},
                     {"kind", domain::enum_text(e.kind)},
                     {"amount", e.amount},
                     {"mode", e.mode ? domain::payment_mode_text(*e.mode) : std::string_view()},
                     {"note", e.note},
                     {"ref_entity", e.ref ? SqlValue(e.ref->entity) : SqlValue()},
                     {"ref_id", e.ref ? SqlValue(e.ref->id) : SqlValue()},
                     {"request_id", e.request_id},
                     {"receipt_no", e.receipt_no}});
}

// The row id is made here and not handed back. An earlier promise is left as it is, so a second
// call gives the customer two live rows, of which find_open_promise looks for the newest.
StorageResult<void> insert_khata_promise(Db& db, const InstallIdentity& identity, const RowId& customer_id,
                                         std::string_view promised_on, domain::Paise amount, std::string_view note) {
  return insert_row(db, kKhataPromisesTable, identity, new_row_id(),
                    {{"customer_id", customer_id}, {"promised_on", promised_on}, {"amount", amount}, {"note", note}});
}

StorageResult<std::int64_t> delete_khata_promises(Db& db, const InstallIdentity& identity,
                                                  const RowId& customer_id) {
  // The ids are collected before the first soft_delete, so the select is no longer stepping
  // through the table while its rows change. A failure partway returns at once with the earlier
  // rows already marked; the rollback of the caller's transaction undoes them.
  RV_ASSIGN(std::vector<RowId> ids, list_live_khata_promises(db, customer_id));
  for (const RowId& id : ids) RV_TRY(soft_delete(db, kKhataPromisesTable, identity, id));
  return static_cast<std::int64_t>(ids.size());
}

// The balance is stored as passed in, not read again here, so the row keeps the figure the
// customer was told even after later payments.
StorageResult<void> insert_khata_reminder(Db& db, const InstallIdentity& identity, const RowId& customer_id,
                                          domain::Paise balance) {
  return insert_row(db, kKhataRemindersTable, identity, new_row_id(),
                    {{"customer_id", customer_id}, {"balance", balance}});
}

// The rows read here; a namespace of their own keeps the short kind names out of the file.
namespace khata_rows {
using namespace row;

// Over khata k, the bill (s) or return (sr) it refers to and the user who wrote it (u).
constexpr auto kStatementLine = row_layout(
    col<Text>("k.entry_date", &KhataStatementLine::date),
    col<I64>("k.created_at", &KhataStatementLine::at),
    col<Text>("k.kind", &KhataStatementLine::kind),
    col<I64>("k.amount", &KhataStatementLine::amount),
    col<Text>("k.mode", &KhataStatementLine::mode),
    col<Text>("k.note", &KhataStatementLine::note),
    col<Text>("coalesce(k.receipt_no, s.bill_no, sr.return_no, '')", &KhataStatementLine::reference),
    col<OptId>("coalesce(s.id, sr.sale_id)", &KhataStatementLine::sale_id),
    col<OptText>("u.display_name", &KhataStatementLine::by_name));

constexpr auto kRequestHit = row_layout(
    col<Id>("id", &KhataRequestHit::id),
    col<Id>("customer_id", &KhataRequestHit::customer_id));

// A payment row as its receipt shows it: the amount received is the row's negated.
constexpr auto kPayment = row_layout(
    col<Text>("coalesce(receipt_no, '')", &KhataPayment::receipt_no),
    col<Text>("entry_date", &KhataPayment::date),
    col<I64>("-amount", &KhataPayment::amount),
    col<Enum<&domain::parse_payment_mode>>("mode", &KhataPayment::mode),
    col<Text>("note", &KhataPayment::note),
    col<Id>("customer_id", &KhataPayment::customer_id));

// Over khata_promises p.
constexpr auto kPromise = row_layout(
    col<Id>("p.id", &KhataPromise::id),
    col<Text>("p.promised_on", &KhataPromise::promised_on),
    col<I64>("p.amount", &KhataPromise::amount),
    col<Text>("p.note", &KhataPromise::note),
    col<I64>("p.created_at", &KhataPromise::created_at));

// The kind is reduced to a yes or no inside the SQL, so a walk needs no parsing of kind texts.
constexpr auto kWalk = row_layout(
    col<Text>("entry_date", &KhataWalkRow::entry_date),
    col<I64>("amount", &KhataWalkRow::amount),
    col<Bool>("kind = 'payment'", &KhataWalkRow::payment));

}  // namespace khata_rows

StorageResult<domain::Paise> read_khata_balance(Db& db, const RowId& customer_id) {
  // The inner select gives NULL when the customer has no row in customer_balances, and the outer
  // coalesce turns that into 0. With the WHERE on the outer select there would be no row at all to
  // read an integer from.
  return db.query_int("SELECT coalesce((SELECT balance FROM customer_balances WHERE customer_id = ?1), 0)",
                      customer_id.text());
}

StorageResult<std::optional<KhataRequestHit>> find_khata_by_request(Db& db, const RowId& request_id) {
  // The text is built on the first call and reused. The search is by request id alone; the hit
  // carries customer_id so that the caller can tell whether the request belonged to the same
  // customer.
  static const std::string sql = fmt::format("SELECT {} FROM khata WHERE request_id = ?1",
                                             row::select_list(khata_rows::kRequestHit));
  RV_ASSIGN(auto row, db.query_row(sql, request_id.text()));
  if (!row) return std::optional<KhataRequestHit>{};
  RV_ASSIGN(KhataRequestHit hit, row::read_row(khata_rows::kRequestHit, *row));
  return std::optional<KhataRequestHit>{std::move(hit)};
}

StorageResult<std::optional<KhataPayment>> load_khata_payment(Db& db, const RowId& row_id) {
  // The kind filter belongs to the layout: kPayment negates the amount and parses the mode, which
  // makes sense for payments only, as other rows store no mode.
  static const std::string sql = fmt::format("SELECT {} FROM khata WHERE id = ?1 AND kind = 'payment'",
                                             row::select_list(khata_rows::kPayment));
  RV_ASSIGN(auto row, db.query_row(sql, row_id.text()));
  if (!row) return std::optional<KhataPayment>{};
  RV_ASSIGN(KhataPayment payment, row::read_row(khata_rows::kPayment, *row));
  return std::optional<KhataPayment>{std::move(payment)};
}

StorageResult<Stmt> prepare_open_promise(Db& db) {
  // Any later payment settles a promise, whatever its amount. With promises created at 100 and
  // 200, a payment at 150 rules out the first and leaves the second open; a payment at exactly 200
  // still leaves the second open, and one at 201 leaves none.
  static const std::string sql = fmt::format(
      "SELECT {} FROM khata_promises p\n"
      "WHERE p.customer_id = ?1 AND p.deleted_at IS NULL\n"
      "AND NOT EXISTS (SELECT 1 FROM khata k WHERE k.customer_id = p.customer_id\n"
      "AND k.kind = 'payment' AND k.created_at > p.created_at)\n"
      "ORDER BY p.created_at DESC LIMIT 1",
      row::select_list(khata_rows::kPromise));
  return db.prepare(sql);
}

StorageResult<std::optional<KhataPromise>> find_open_promise(Stmt& stmt, std::string_view customer_id) {
  // The run for the previous customer may have stopped on its row, and SQLite refuses new bindings
  // until a statement is reset.
  stmt.reset();
  stmt.bind(1, customer_id);
  return next_row(stmt, row::row_reader(khata_rows::kPromise));
}

StorageResult<std::vector<RowId>> list_live_khata_promises(Db& db, const RowId& customer_id) {
  RV_ASSIGN(auto stmt, db.prepare("SELECT id FROM khata_promises WHERE customer_id = ?1 AND deleted_at IS NULL"));
  stmt.bind(1, customer_id.text());
  return collect_rows(stmt, [](const Stmt& row) { return column_row_id(row, 0); });
}

StorageResult<bool> customer_is_live(Db& db, const RowId& customer_id) {
  // Only the presence of a row matters, so a constant is selected. A failed query stays an error
  // and is not reported as false.
  RV_ASSIGN(auto found,
            db.query_row("SELECT 1 FROM customers WHERE id = ?1 AND deleted_at IS NULL", customer_id.text()));
  return found.has_value();
}

StorageResult<std::vector<Customer>> choose_khata_board_customers(Db& db, std::string_view since,
                                                                  std::int64_t limit) {
  // customer_columns() brings the FROM clause along with the columns, which is why WHERE follows
  // it directly. A customer with balance 0 is listed if a payment is dated on `since` itself, but
  // not if the last one was a day earlier; one with a balance of 1 paisa is listed whatever the
  // dates.
  RV_ASSIGN(auto stmt, db.prepare(fmt::format(
                           "SELECT {}\nWHERE c.deleted_at IS NULL AND (\n{} > 0\n"
                           "OR EXISTS (SELECT 1 FROM khata k WHERE k.customer_id = c.id AND k.kind = 'payment'\n"
                           "AND k.entry_date >= ?1))\nORDER BY c.name COLLATE NOCASE\nLIMIT ?2",
                           customer_columns(), kCustomerBalanceSql)));
  stmt.bind_all(since, limit);
  return collect_customer_rows(stmt);
}

StorageResult<Stmt> prepare_khata_walk(Db& db) {
  // rowid settles the order of rows that share a created_at. Entry dates play no part, so a
  // backdated row comes where it was written, unlike in load_khata_statement_lines.
  static const std::string sql = fmt::format(
      "SELECT {} FROM khata WHERE customer_id = ?1 ORDER BY created_at, rowid", row::select_list(khata_rows::kWalk));
  return db.prepare(sql);
}

StorageResult<std::vector<KhataWalkRow>> read_khata_walk(Stmt& stmt, std::string_view customer_id) {
  // Reset before binding, as in find_open_promise. The rows are copied out in full, so the
  // statement is free for the next customer.
  stmt.reset();
  stmt.bind(1, customer_id);
  return collect_rows(stmt, row::row_reader(khata_rows::kWalk));
}

StorageResult<domain::Paise> read_khata_opening(Db& db, const RowId& customer_id, std::string_view from) {
  // The strict comparison complements the `>=` of load_khata_statement_lines, so a row counts in
  // the opening or in the lines, not both. With 50000 paise dated the day before `from` and 20000
  // on `from`, the opening is 50000 and the 20000 appears as a line.
  return db.query_int("SELECT coalesce(sum(amount), 0) FROM khata WHERE customer_id = ?1 AND entry_date < ?2",
                      customer_id.text(), from);
}

StorageResult<std::vector<KhataStatementLine>> load_khata_statement_lines(Db& db, const RowId& customer_id,
                                                                          std::string_view from,
                                                                          std::string_view to) {
  // Each document join also tests ref_entity, so an id is looked up only in the table it belongs
  // to. The joins are LEFT so that a row without a document, or whose writer is not found, still
  // appears. A row for a return shows the return's number but the sale_id of the bill the goods
  // were sold on.
  static const std::string sql = fmt::format(
      "SELECT {} FROM khata k "
      "LEFT JOIN sales s ON k.ref_entity = 'sales' AND s.id = k.ref_id "
      "LEFT JOIN sale_returns sr ON k.ref_entity = 'sale_returns' AND sr.id = k.ref_id "
      "LEFT JOIN users u ON u.id = k.created_by "
      "WHERE k.customer_id = ?1 AND (?2 = '' OR k.entry_date >= ?2) AND (?3 = '' OR k.entry_date <= ?3) "
      "ORDER BY k.entry_date, k.created_at, k.rowid",
      row::select_list(khata_rows::kStatementLine));
  RV_ASSIGN(auto stmt, db.prepare(sql));
  stmt.bind_all(customer_id.text(), from, to);
  return collect_rows(stmt, row::row_reader(khata_rows::kStatementLine));
}

}  // namespace rv::storage
