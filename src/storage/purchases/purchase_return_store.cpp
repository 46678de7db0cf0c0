/*
 * Reads and writes supplier debit notes in SQLite, and finds the bill lines that can still go
 * back. Reads of whole records pair a query with a row layout from return_rows: the layout gives
 * the select list and then the reader for the same columns, so the two stay in step. Writes go the
 * other way, from the header and line structs to column lists. Notes and bills meet in
 * purchase_lines.returned_units: inserting a note raises it, and the source-line and
 * returnable-line reads depend on it.
 */
#include "storage/purchases/purchase_return_store.hpp"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "domain/try.hpp"
#include "storage/like_pattern.hpp"
#include "storage/purchases/purchase.hpp"
#include "storage/row_layout.hpp"
#include "storage/row_reads.hpp"
#include "storage/rows.hpp"

namespace rv::storage {
namespace {

constexpr std::int64_t kMaxReturnRows = 500;

}  // namespace

// The rows read here; a namespace of their own keeps the short kind names out of the file.
namespace return_rows {
using namespace row;

// Over purchase_lines l and their bill p. The status is selected as a comparison, not filtered on,
// so a line of a cancelled bill still comes back, with `posted` false for the caller to act on.
constexpr auto kSourceLineRow = row_layout(
    col<Id>("p.id", &ReturnSourceLine::purchase_id),
    col<Id>("p.supplier_id", &ReturnSourceLine::supplier_id),
    col<Bool>("p.status = 'posted'", &ReturnSourceLine::posted),
    col<Enum<&domain::parse_supply>>("p.supply", &ReturnSourceLine::supply),
    col<Id>("l.medicine_id", &ReturnSourceLine::medicine_id),
    col<Id>("l.batch_id", &ReturnSourceLine::batch_id),
    col<Text>("l.name", &ReturnSourceLine::name),
    col<Text>("l.hsn", &ReturnSourceLine::hsn),
    col<Text>("l.batch_no", &ReturnSourceLine::batch_no),
    col<Text>("l.expiry", &ReturnSourceLine::expiry),
    col<I64>("l.pack_size", &ReturnSourceLine::pack_size),
    col<I64>("l.units", &ReturnSourceLine::units),
    col<I64>("l.returned_units", &ReturnSourceLine::returned_units),
    col<I64>("l.rate", &ReturnSourceLine::rate),
    col<I64>("l.gst_bp", &ReturnSourceLine::gst_bp),
    col<LineCalcCols>("l.gross, l.discount, l.taxable, l.cgst, l.sgst, l.igst, l.total",
                      &ReturnSourceLine::calc));

// Over the inner query's columns (r) and the medicine (m).
constexpr auto kReturnableRow = row_layout(
    col<Id>("r.line_id", &ReturnableLine::purchase_line_id),
    col<Id>("r.purchase_id", &ReturnableLine::purchase_id),
    col<Text>("r.grn_no", &ReturnableLine::grn_no),
    col<Text>("r.invoice_no", &ReturnableLine::invoice_no),
    col<Text>("r.received_date", &ReturnableLine::received_date),
    col<Id>("r.medicine_id", &ReturnableLine::medicine_id),
    col<Id>("r.batch_id", &ReturnableLine::batch_id),
    col<Text>("r.name", &ReturnableLine::name),
    col<Text>("r.batch_no", &ReturnableLine::batch_no),
    col<Text>("r.expiry", &ReturnableLine::expiry),
    col<I64>("r.pack_size", &ReturnableLine::pack_size),
    col<Text>("m.pack_unit", &ReturnableLine::pack_unit),
    col<Text>("m.loose_unit", &ReturnableLine::loose_unit),
    col<I64>("r.rate", &ReturnableLine::rate),
    col<I64>("r.gst_bp", &ReturnableLine::gst_bp),
    col<I64>("r.returnable", &ReturnableLine::returnable));

// Over purchase_returns r and the user who made it (u).
constexpr auto kNoteRow = row_layout(
    col<Id>("r.id", &PurchaseReturn::id),
    col<I64>("r.created_at", &PurchaseReturn::created_at),
    col<OptText>("u.display_name", &PurchaseReturn::by_name),
    col<Text>("r.dn_no", &PurchaseReturn::dn_no),
    col<Text>("r.return_date", &PurchaseReturn::return_date),
    col<Id>("r.supplier_id", &PurchaseReturn::supplier_id),
    col<Text>("r.supplier_name", &PurchaseReturn::supplier_name),
    col<Text>("r.supplier_gstin", &PurchaseReturn::supplier_gstin),
    col<Text>("r.supplier_state", &PurchaseReturn::supplier_state),
    col<Enum<&domain::parse_supply>>("r.supply", &PurchaseReturn::supply),
    col<Text>("r.reason", &PurchaseReturn::reason),
    col<DocTotalsCols>("r.gross, r.discount, r.taxable, r.cgst, r.sgst, r.igst, r.round_off, r.total",
                       &PurchaseReturn::totals),
    col<Text>("r.note", &PurchaseReturn::note),
    col<I64>("(SELECT count(*) FROM purchase_return_lines c WHERE c.return_id = r.id)",
             &PurchaseReturn::items));

// The names carry no alias because the query reads one table; joining another that has an id or
// name column would make them ambiguous.
constexpr auto kNoteLineRow = row_layout(
    col<Id>("id", &PurchaseReturnLine::id),
    col<I64>("line_position", &PurchaseReturnLine::position),
    col<OptId>("purchase_line_id", &PurchaseReturnLine::purchase_line_id),
    col<OptId>("purchase_id", &PurchaseReturnLine::purchase_id),
    col<Id>("medicine_id", &PurchaseReturnLine::medicine_id),
    col<Id>("batch_id", &PurchaseReturnLine::batch_id),
    col<Text>("name", &PurchaseReturnLine::name),
    col<Text>("hsn", &PurchaseReturnLine::hsn),
    col<Text>("batch_no", &PurchaseReturnLine::batch_no),
    col<Text>("expiry", &PurchaseReturnLine::expiry),
    col<I64>("pack_size", &PurchaseReturnLine::pack_size),
    col<I64>("units", &PurchaseReturnLine::units),
    col<I64>("rate", &PurchaseReturnLine::rate),
    col<I64>("gst_bp", &PurchaseReturnLine::gst_bp),
    col<LineCalcCols>("gross, discount, taxable, cgst, sgst, igst, total", &PurchaseReturnLine::calc));

// Over the filtered notes r.
constexpr auto kCounts = row_layout(col<I64>("count(*)", &PurchaseReturnPage::total),
                                    col<I64>("coalesce(sum(r.total), 0)", &PurchaseReturnPage::amount));

}  // namespace return_rows

namespace {

// Shared by the single-note read and the page, and left without a WHERE so each adds its own. The
// LEFT JOIN keeps a note whose created_by matches no user, with by_name empty; an inner join would
// drop it from the page while the count, which doesn't join users, still included it.
const std::string& note_select() {
  static const std::string sql = fmt::format(
      "SELECT {} FROM purchase_returns r LEFT JOIN users u ON u.id = r.created_by", row::select_list(return_rows::kNoteRow));
  return sql;
}

// The credit columns are left out: a new note carries no mark until set_purchase_return_credit
// writes one. The supply goes in as text that parse_supply must be able to read back.
Columns note_values(const PurchaseReturnHeader& h) {
  Columns columns{{"request_id", h.request_id},
                  {"dn_no", h.dn_no},
                  {"fy", h.fy},
                  {"return_date", h.return_date},
                  {"supplier_id", h.supplier_id},
                  {"supplier_name", h.supplier_name},
                  {"supplier_gstin", h.supplier_gstin},
                  {"supplier_state", h.supplier_state},
                  {"supply", domain::supply_text(h.supply)},
                  {"reason", h.reason},
                  {"note", h.note}};
  row::add_doc_totals(columns, h.totals);
  return columns;
}

Columns note_line_values(const RowId& return_id, const PurchaseReturnLine& l) {
  Columns columns{{"return_id", return_id},     {"line_position", l.position},
                  {"purchase_line_id", l.purchase_line_id}, {"purchase_id", l.purchase_id},
                  {"medicine_id", l.medicine_id}, {"batch_id", l.batch_id},
                  {"name", l.name},             {"hsn", l.hsn},
                  {"batch_no", l.batch_no},     {"expiry", l.expiry},
                  {"pack_size", l.pack_size},   {"units", l.units},
                  {"rate", l.rate},             {"gst_bp", l.gst_bp}};
  row::add_line_calc(columns, l.calc);
  return columns;
}

}  // namespace

// The line and its bill must both be live, so deleting the bill alone is enough to make its lines
// not found here.
StorageResult<ReturnSourceLine> load_return_source_line(Db& db, const RowId& purchase_line_id) {
  static const std::string sql = fmt::format(
      "SELECT {} FROM purchase_lines l JOIN purchases p ON p.id = l.purchase_id WHERE l.id = ?1 "
      "AND l.deleted_at IS NULL AND p.deleted_at IS NULL",
      row::select_list(return_rows::kSourceLineRow));
  RV_ASSIGN(auto found, db.query_row(sql, purchase_line_id.text()));
  if (!found) return std::unexpected(StorageError::not_found("purchase line"));
  return row::read_row(return_rows::kSourceLineRow, *found);
}

// An inner query picks, sorts and limits the bill lines, and an outer one adds the medicine's
// units. With 40 units bought, 5 back and 100 in the batch, returnable is 35; with 20 in the batch
// it is 20. The WHERE keeps both figures above zero, so returnable is at least 1. Two lines on one
// batch are each measured against its whole stock, so their figures must not be added up.
StorageResult<std::vector<ReturnableLine>> query_returnable_lines(Db& db,
                                                                  const ReturnableLinesFilter& filter) {
  // The medicines' units are read for the lines kept only, not for every line of the supplier.
  std::string sql =
      "SELECT l.id AS line_id, p.id AS purchase_id, p.grn_no, p.invoice_no, p.received_date, l.medicine_id, "
      "l.batch_id, l.name, l.batch_no, l.expiry, l.pack_size, l.rate, l.gst_bp, "
      "min(l.units - l.returned_units, b.qty_units) AS returnable "
      "FROM purchases p JOIN purchase_lines l ON l.purchase_id = p.id "
      "JOIN batches b ON b.id = l.batch_id "
      "WHERE p.supplier_id = ?1 AND p.status = 'posted' AND p.deleted_at IS NULL "
      "AND l.deleted_at IS NULL AND l.units > l.returned_units AND b.qty_units > 0";
  // One bound text serves four tests, and only the batch number is matched from its start: "1"
  // finds invoice INV-1 but not batch B1.
  if (!filter.q.empty()) {
    sql += " AND (l.name LIKE '%' || ?2 || '%' ESCAPE '\\' OR l.batch_no LIKE ?2 || '%' ESCAPE '\\' "
           "OR p.invoice_no LIKE '%' || ?2 || '%' ESCAPE '\\' OR p.grn_no LIKE '%' || ?2 || '%' "
           "ESCAPE '\\')";
  }
  // Dates are compared as text, which works because "%Y-%m-%d" sorts in date order.
  if (!filter.expiring_by.empty()) sql += " AND l.expiry <= ?3";
  // The placeholders are numbered, so ?4 stays the limit when a filter above is left out.
  sql += " ORDER BY l.expiry, l.name COLLATE NOCASE, p.received_date DESC LIMIT ?4";
  // The inner order decides which lines survive the limit; it is stated again outside because a
  // join doesn't promise to keep it.
  sql = fmt::format(
      "SELECT {} FROM ({}) r JOIN medicines m ON m.id = r.medicine_id "
      "ORDER BY r.expiry, r.name COLLATE NOCASE, r.received_date DESC",
      row::select_list(return_rows::kReturnableRow), sql);
  RV_ASSIGN(auto stmt, db.prepare(sql));
  stmt.bind(1, filter.supplier_id.text());
  // Escaped to go with the ESCAPE clauses, so a % or _ in the search stands for itself.
  if (!filter.q.empty()) stmt.bind(2, escape_like(filter.q));
  if (!filter.expiring_by.empty()) stmt.bind(3, filter.expiring_by);
  // Bound as given, unlike the clamped limit of query_purchase_returns: 0, the filter's default,
  // gives no rows, and SQLite takes a negative limit as no limit.
  stmt.bind(4, filter.limit);
  return collect_rows(stmt, row::row_reader(return_rows::kReturnableRow));
}

// Deletion isn't tested, so a request whose note was since deleted still finds that note.
StorageResult<std::optional<RowId>> find_purchase_return_by_request(Db& db, const RowId& request_id) {
  RV_ASSIGN(auto row, db.query_row("SELECT id FROM purchase_returns WHERE request_id = ?1",
                                   request_id.text()));
  // No such note is a normal answer, an empty optional, and not an error.
  if (!row) return std::optional<RowId>{};
  RV_ASSIGN(RowId id, column_row_id(*row, 0));
  return std::optional<RowId>{id};
}

// The first failure returns at once and leaves the rows written so far in `tx`, so the caller must
// roll back. Units are taken as given: holding them to what the bill line has left, and moving the
// batch's stock, are up to the caller.
StorageResult<void> insert_purchase_return(Db& tx, const InstallIdentity& identity, const RowId& id,
                                           const PurchaseReturnHeader& header,
                                           const std::vector<PurchaseReturnLine>& lines) {
  RV_TRY(insert_row(tx, kPurchaseReturnsTable, identity, id, note_values(header)));
  for (const PurchaseReturnLine& line : lines) {
    RV_TRY(insert_row(tx, kPurchaseReturnLinesTable, identity, line.id, note_line_values(id, line)));
    // Stock not bought on a bill has no returned count to raise.
    if (!line.purchase_line_id) continue;
    // Read again for each line, so two lines naming the same bill line add up: from 5, lines of 10
    // and 3 units give 15 and then 18.
    RV_ASSIGN(std::int64_t returned,
              tx.query_int("SELECT returned_units FROM purchase_lines WHERE id = ?1",
                           line.purchase_line_id->text()));
    // No version is passed, so it is the caller's transaction that keeps this write together with
    // the read above.
    RV_TRY(update_row(tx, kPurchaseLinesTable, identity, *line.purchase_line_id, std::nullopt,
                      {{"returned_units", returned + line.units}}));
  }
  return {};
}

// The reference is stored as given in both cases, so taking the mark off needs an empty credit_ref
// along with the empty credited_at.
StorageResult<void> set_purchase_return_credit(Db& db, const InstallIdentity& identity, const RowId& id,
                                               std::int64_t version, std::optional<std::int64_t> credited_at,
                                               std::string_view credit_ref) {
  return update_row(db, kPurchaseReturnsTable, identity, id, version,
                    {{"credit_at", credited_at}, {"credit_ref", credit_ref}});
}

StorageResult<PurchaseReturn> load_purchase_return(Db& db, const RowId& id) {
  static const std::string sql = note_select() + " WHERE r.id = ?1 AND r.deleted_at IS NULL";
  RV_ASSIGN(auto stmt, db.prepare(sql));
  stmt.bind(1, id.text());
  RV_ASSIGN(auto note, next_row(stmt, row::row_reader(return_rows::kNoteRow)));
  if (!note) return std::unexpected(StorageError::not_found("debit note"));
  return std::move(*note);
}

// An unknown note gives an empty list, not NotFound. Deleted lines are left out here but counted
// in PurchaseReturn::items, so the two can differ.
StorageResult<std::vector<PurchaseReturnLine>> load_purchase_return_lines(Db& db, const RowId& id) {
  static const std::string sql = fmt::format(
      "SELECT {} FROM purchase_return_lines WHERE return_id = ?1 AND deleted_at IS NULL "
      "ORDER BY line_position",
      row::select_list(return_rows::kNoteLineRow));
  RV_ASSIGN(auto stmt, db.prepare(sql));
  stmt.bind(1, id.text());
  return collect_rows(stmt, row::row_reader(return_rows::kNoteLineRow));
}

// One WHERE text and one list of values serve two statements, the count with its sum and then the
// page, so the totals cover the same notes the rows are drawn from.
StorageResult<PurchaseReturnPage> query_purchase_returns(Db& db, const PReturnQuery& query) {
  std::vector<std::string> params;
  std::string where = "r.deleted_at IS NULL";
  auto add = [&](std::string_view condition, std::string value) {
    // Pushed first so that params.size() is already this value's placeholder number: a supplier
    // and a from date become ?1 and ?2.
    params.push_back(std::move(value));
    where += fmt::format(" AND {}", fmt::format(fmt::runtime(condition), params.size()));
  };
  if (query.supplier_id) add("r.supplier_id = ?{}", query.supplier_id->text());
  // EXISTS and not a join: a note with three lines from the bill must be counted, and its total
  // summed, once.
  if (query.purchase_id) {
    add("EXISTS (SELECT 1 FROM purchase_return_lines l WHERE l.return_id = r.id AND "
        "l.purchase_id = ?{})",
        query.purchase_id->text());
  }
  if (!query.from.empty()) add("r.return_date >= ?{}", query.from);
  if (!query.to.empty()) add("r.return_date <= ?{}", query.to);
  auto bind_filters = [&](Stmt& stmt) {
    for (std::size_t i = 0; i < params.size(); ++i) stmt.bind(static_cast<int>(i + 1), params[i]);
  };

  PurchaseReturnPage page;
  RV_ASSIGN(auto counts, db.prepare(fmt::format("SELECT {} FROM purchase_returns r WHERE {}",
                                                row::select_list(return_rows::kCounts), where)));
  bind_filters(counts);
  RV_ASSIGN(bool counted, counts.step());
  // An aggregate without grouping gives one row even when no note matches, with the null sum
  // turned into 0, so a missing row is an error.
  if (!counted) return std::unexpected(Db::no_row_error());
  // This replaces the whole page, so it has to come before page.rows is filled.
  RV_ASSIGN(page, row::read_row(return_rows::kCounts, counts));
  // Only one step was taken, so the reset ends that read before the next statement runs.
  counts.reset();

  // The limit and offset take the two numbers after the filters: with two filters, ?3 and ?4.
  const int limit_at = static_cast<int>(params.size()) + 1;
  // The rowid settles notes with the same date and creation time; without a fixed order a note
  // could show on two pages or on none.
  RV_ASSIGN(auto stmt, db.prepare(fmt::format(
                           "{} WHERE {} ORDER BY r.return_date DESC, r.created_at DESC, r.rowid DESC "
                           "LIMIT ?{} OFFSET ?{}",
                           note_select(), where, limit_at, limit_at + 1)));
  bind_filters(stmt);
  // The query's default of 0 becomes 1, and 900 becomes 500.
  stmt.bind(limit_at, std::clamp<std::int64_t>(query.limit, 1, kMaxReturnRows));
  stmt.bind(limit_at + 1, std::max<std::int64_t>(query.offset, 0));
  RV_ASSIGN(page.rows, collect_rows(stmt, row::row_reader(return_rows::kNoteRow)));
  return page;
}

}  // namespace rv::storage
