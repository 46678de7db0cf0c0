/*
 * Writes goods returned against a bill and loads them back, using layouts that pair SQL columns
 * with struct fields. A return is saved by separate calls: its head row, one row per line, and a
 * raise of returned_units on the bill line. Only the ids the caller passes tie them together.
 * Reads run in two steps, the head through return_select and then the lines through
 * read_return_lines, which needs the id the head supplied. The first step that fails hands its
 * error straight to the caller.
 */
#include "storage/sales/sale_return_store.hpp"

#include <optional>
#include <string>

#include <fmt/format.h>

#include "domain/try.hpp"
#include "storage/row_layout.hpp"
#include "storage/row_reads.hpp"
#include "storage/rows.hpp"
#include "storage/sales/sale.hpp"

namespace rv::storage {

// The rows read here; a namespace of their own keeps the short kind names out of the file.
namespace sale_return_rows {
using namespace row;

// A return's money, eight columns.
struct ReturnTotalsCols {
  using value_type = ReturnTotals;
  // Must match the number of columns named beside this kind in kReturn. The totals start at column
  // 10 there, so read takes 10 to 17 and to_khata follows at 18.
  static constexpr int width = 8;
  static StorageResult<value_type> read(const Stmt& s, int col) {
    // Filled by position: the order here, in the column text of kReturn and in ReturnTotals has to
    // agree. All eight are integers, so two swapped columns would still compile and load wrong
    // money.
    return value_type{s.int64(col),     s.int64(col + 1), s.int64(col + 2), s.int64(col + 3),
                      s.int64(col + 4), s.int64(col + 5), s.int64(col + 6), s.int64(col + 7)};
  }
};

// A refund mode stored '' when nothing was handed back.
struct OptRefundMode {
  using value_type = std::optional<domain::PaymentMode>;
  static StorageResult<value_type> read(const Stmt& s, int col) {
    const std::string text = s.text(col);
    // Empty text is settled before parsing, so '' means none, while other text must be a known
    // mode or the whole row fails to load.
    if (text.empty()) return value_type{};
    auto mode = domain::parse_payment_mode(text);
    if (!mode) return std::unexpected(column_conversion_error(col, std::move(mode).error()));
    return value_type{*mode};
  }
};

// Over sale_returns r, its bill (s) and the user who saved it (u).
constexpr auto kReturn = row_layout(
    col<Id>("r.id", &SaleReturn::id),
    col<Text>("r.return_no", &SaleReturn::return_no),
    col<Text>("r.return_date", &SaleReturn::return_date),
    col<I64>("r.created_at", &SaleReturn::created_at),
    col<OptText>("u.display_name", &SaleReturn::by_name),
    col<Id>("r.sale_id", &SaleReturn::sale_id),
    col<Text>("s.bill_no", &SaleReturn::bill_no),
    col<Text>("s.bill_date", &SaleReturn::bill_date),
    col<Bool>("r.credit_note", &SaleReturn::credit_note),
    col<Text>("r.reason", &SaleReturn::reason),
    col<ReturnTotalsCols>("r.gross, r.discount, r.taxable, r.cgst, r.sgst, r.igst, r.round_off, r.total",
                          &SaleReturn::totals),
    col<I64>("r.to_khata", &SaleReturn::to_khata),
    col<I64>("r.refunded", &SaleReturn::refunded),
    col<OptRefundMode>("r.refund_mode", &SaleReturn::refund_mode));

// The names carry no table alias because read_return_lines selects from sale_return_lines alone.
// Select list and row reader must both come from this one layout, or values land in the wrong
// fields.
constexpr auto kReturnLine = row_layout(
    col<I64>("line_position", &SaleReturnLine::line),
    col<Id>("medicine_id", &SaleReturnLine::medicine_id),
    col<Id>("batch_id", &SaleReturnLine::batch_id),
    col<Text>("name", &SaleReturnLine::name),
    col<Text>("batch_no", &SaleReturnLine::batch_no),
    col<I64>("units", &SaleReturnLine::units),
    col<Bool>("restock", &SaleReturnLine::restock),
    col<LineCalcCols>("gross, discount, taxable, cgst, sgst, igst, total", &SaleReturnLine::calc));

// A bill line's id and the units already returned from it.
struct LineReturned {
  // Fetched with the count because update_row finds its row by id, while the caller of
  // add_returned_units knows the line only by bill and position.
  RowId id;
  std::int64_t returned_units = 0;
};
constexpr auto kLineReturned = row_layout(
    col<Id>("id", &LineReturned::id),
    col<I64>("returned_units", &LineReturned::returned_units));

}  // namespace sale_return_rows

namespace {

// The aliases r, s and u are the ones kReturn names. A missing users row only leaves by_name
// empty, thanks to the LEFT JOIN, but a return without its sales row drops out. A soft-deleted
// bill still joins, as s.deleted_at is not tested.
std::string return_select() {
  return fmt::format(
      "SELECT {} FROM sale_returns r JOIN sales s ON s.id = r.sale_id LEFT JOIN users u ON u.id = r.created_by",
      row::select_list(sale_return_rows::kReturn));
}

// Fills ret.lines by ret.id, so the head must be read first. A return without live lines gets an
// empty list, not an error.
StorageResult<void> read_return_lines(Db& db, SaleReturn& ret) {
  static const std::string sql =
      fmt::format("SELECT {} FROM sale_return_lines WHERE return_id = ?1 AND deleted_at IS NULL "
                  "ORDER BY line_position",
                  row::select_list(sale_return_rows::kReturnLine));
  RV_ASSIGN(Stmt stmt, db.prepare(sql));
  stmt.bind_all(ret.id.text());
  RV_ASSIGN(ret.lines, collect_rows(stmt, row::row_reader(sale_return_rows::kReturnLine)));
  return {};
}

}  // namespace

StorageResult<void> insert_sale_return_row(Db& db, const InstallIdentity& identity, const RowId& id,
                                           const NewSaleReturn& r) {
  const ReturnTotals& t = r.totals;
  Columns columns{{"request_id", r.request_id},
                  {"return_no", r.return_no},
                  {"fy", r.fy},
                  {"return_date", r.return_date},
                  {"sale_id", r.sale_id},
                  {"credit_note", std::int64_t{r.credit_note ? 1 : 0}},
                  {"reason", r.reason},
                  {"to_khata", r.to_khata},
                  {"refunded", r.refunded},
                  {"refund_mode", r.refund_mode ? domain::payment_mode_text(*r.refund_mode) : ""}};
  // exact is worked back from the other two: a total of 10000 with a round_off of -40 gives 10040.
  // No column name is passed for the total, unlike in insert_sale, where it is grand_total.
  row::add_doc_totals(columns, {.gross = t.gross,
                                .discount = t.discount,
                                .taxable = t.taxable,
                                .cgst = t.cgst,
                                .sgst = t.sgst,
                                .igst = t.igst,
                                .exact = t.total - t.round_off,
                                .round_off = t.round_off,
                                .grand_total = t.total});
  return insert_row(db, kSaleReturnsTable, identity, id, columns);
}

StorageResult<void> insert_sale_return_line(Db& db, const InstallIdentity& identity, const RowId& return_id,
                                            const SaleReturnLine& l) {
  // line_position holds the position of the bill line the goods came from, not a count of its own,
  // so a return of only the third line stores 2.
  Columns columns{{"return_id", return_id},
                  {"line_position", std::int64_t{l.line}},
                  {"medicine_id", l.medicine_id},
                  {"batch_id", l.batch_id},
                  {"name", l.name},
                  {"batch_no", l.batch_no},
                  {"units", l.units},
                  {"restock", std::int64_t{l.restock ? 1 : 0}}};
  row::add_line_calc(columns, l.calc);
  return insert_row(db, kSaleReturnLinesTable, identity, new_row_id(), columns);
}

StorageResult<void> add_returned_units(Db& db, const InstallIdentity& identity, const RowId& sale_id,
                                       std::uint32_t position, std::int64_t units) {
  static const std::string sql =
      fmt::format("SELECT {} FROM sale_lines WHERE sale_id = ?1 AND position = ?2 AND deleted_at IS NULL",
                  row::select_list(sale_return_rows::kLineReturned));
  // The new count is computed here from the one just read: 3 returned plus 2 more writes 5.
  // Another write between this read and the update would be lost, which is why both must run under
  // the caller's lock.
  RV_ASSIGN(auto row, db.query_row(sql, sale_id.text(), std::int64_t{position}));
  if (!row) return std::unexpected(StorageError::not_found("bill line"));
  RV_ASSIGN(const sale_return_rows::LineReturned line, row::read_row(sale_return_rows::kLineReturned, *row));
  // Lets go of the read statement before the same table is written. The values needed are already
  // in line.
  row.reset();
  // No version is expected here, where mark_sale_cancelled passes one. The limit on returned units
  // is not tested in this function; the table refuses a count that is too high.
  return update_row(db, kSaleLinesTable, identity, line.id, std::nullopt,
                    {{"returned_units", line.returned_units + units}});
}

// An unused request id is a normal answer, an empty optional inside a success, so callers can tell
// it from a failed query.
StorageResult<std::optional<RowId>> find_return_by_request(Db& db, const RowId& request_id) {
  RV_ASSIGN(auto row, db.query_row("SELECT id FROM sale_returns WHERE request_id = ?1", request_id.text()));
  if (!row) return std::optional<RowId>{};
  RV_ASSIGN(RowId id, column_row_id(*row, 0));
  return std::optional<RowId>{id};
}

StorageResult<SaleReturn> get_sale_return(Db& db, const RowId& id) {
  static const std::string sql = fmt::format("{} WHERE r.id = ?1 AND r.deleted_at IS NULL", return_select());
  RV_ASSIGN(auto row, db.query_row(sql, id.text()));
  if (!row) return std::unexpected(StorageError::not_found("return"));
  RV_ASSIGN(SaleReturn ret, row::read_row(sale_return_rows::kReturn, *row));
  // The head is copied into ret by now, so its statement can end before the line query starts.
  row.reset();
  RV_TRY(read_return_lines(db, ret));
  return ret;
}

StorageResult<std::vector<SaleReturn>> list_bill_returns(Db& db, const RowId& sale_id) {
  static const std::string sql =
      fmt::format("{} WHERE r.sale_id = ?1 AND r.deleted_at IS NULL ORDER BY r.created_at, r.rowid", return_select());
  std::vector<SaleReturn> returns;
  {
    // The block ends this statement before the loop below prepares a line query for each return. A
    // bill with three returns takes four queries; one with none gives an empty list.
    RV_ASSIGN(Stmt stmt, db.prepare(sql));
    stmt.bind_all(sale_id.text());
    RV_ASSIGN(returns, collect_rows(stmt, row::row_reader(sale_return_rows::kReturn)));
  }
  for (auto& ret : returns) RV_TRY(read_return_lines(db, ret));
  return returns;
}

}  // namespace rv::storage
