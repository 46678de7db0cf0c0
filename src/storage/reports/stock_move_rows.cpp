/*
 * Reads stock moves from SQLite, both as a dated list for one medicine and as unit totals up to a
 * moment. Each layout pairs an SQL expression with the field it fills, and the same layout builds
 * the select list and reads the rows, so column order is set in one place. The loaders share only
 * the caller's connection and can run in any order. Their time bounds fit together: an opening sum
 * stops just before the moment at which the list of moves starts.
 */
#include "storage/reports/stock_move_rows.hpp"

#include <string>

#include <fmt/format.h>

#include "domain/try.hpp"
#include "storage/reports/report_reads.hpp"

namespace rv::storage {

namespace stock_move_rows {
using namespace row;

// The document behind a stock move `s`, three columns: its table, number and party.
struct DocumentCols {
  using value_type = MoveDocument;
  // Must equal the number of columns in kSql and those taken by read; otherwise the fields after
  // the document in kMove would read the wrong columns.
  static constexpr int width = 3;
  // Neither CASE has an ELSE, so an entity without a branch gives NULL, as does a lookup that
  // finds no row. A 'sale_returns' move, for example, gets its return_no but a NULL party. An
  // empty or NULL patient_name falls through to customer_name.
  static constexpr std::string_view kSql =
      "s.ref_entity,\n"
      "  CASE s.ref_entity\n"
      "    WHEN 'sales' THEN (SELECT x.bill_no FROM sales x WHERE x.id = s.ref_id)\n"
      "    WHEN 'sale_returns' THEN (SELECT x.return_no FROM sale_returns x WHERE x.id = s.ref_id)\n"
      "    WHEN 'purchases' THEN (SELECT x.grn_no FROM purchases x WHERE x.id = s.ref_id)\n"
      "    WHEN 'purchase_returns' THEN (SELECT x.dn_no FROM purchase_returns x WHERE x.id = s.ref_id)\n"
      "    WHEN 'stock_counts' THEN (SELECT x.count_no FROM stock_counts x WHERE x.id = s.ref_id) END,\n"
      "  CASE s.ref_entity\n"
      "    WHEN 'sales' THEN (SELECT CASE WHEN x.patient_name <> '' THEN x.patient_name ELSE x.customer_name END\n"
      "      FROM sales x WHERE x.id = s.ref_id)\n"
      "    WHEN 'purchases' THEN (SELECT x.supplier_name FROM purchases x WHERE x.id = s.ref_id)\n"
      "    WHEN 'purchase_returns' THEN (SELECT x.supplier_name FROM purchase_returns x WHERE x.id = s.ref_id) END";
  static StorageResult<value_type> read(const Stmt& s, int col) {
    return MoveDocument{s.opt_text(col), s.opt_text(col + 1), s.opt_text(col + 2)};
  }
};

// Over stock moves s of batches b.
constexpr auto kMove = row_layout(
    col<Text>(kMoveDateSql, &LedgerMove::date),
    col<Text>("s.kind", &LedgerMove::kind),
    col<Text>("b.batch_no", &LedgerMove::batch_no),
    col<I64>("s.qty_units", &LedgerMove::qty_units),
    col<DocumentCols>(DocumentCols::kSql, &LedgerMove::document),
    col<Text>("s.reason", &LedgerMove::reason),
    col<Text>("CASE WHEN s.ref_entity = 'sales'\n"
              "  THEN coalesce((SELECT x.prescriber_name FROM sales x WHERE x.id = s.ref_id), '') ELSE '' END",
              &LedgerMove::prescriber));

// Over medicines m.
constexpr auto kScheduleX = row_layout(
    col<Text>("m.id", &ScheduleXMedicine::medicine_id),
    col<Text>("m.name", &ScheduleXMedicine::name),
    col<Text>("m.manufacturer", &ScheduleXMedicine::manufacturer),
    col<I64>("(SELECT coalesce(sum(s.qty_units), 0) FROM stock_moves s WHERE s.medicine_id = m.id "
             "AND s.created_at < ?1)",
             &ScheduleXMedicine::opening_units));

}  // namespace stock_move_rows

StorageResult<std::int64_t> load_units_before(Db& db, std::string_view medicine_id, std::int64_t before_ms) {
  // With no earlier moves sum() is NULL, which coalesce turns into 0. The bound is strict: for
  // before_ms = 1000 a move at 999 counts and one at 1000 does not, as load_medicine_moves from
  // 1000 lists it.
  RV_ASSIGN(auto stmt, db.prepare_uncached(
                           "SELECT coalesce(sum(qty_units), 0) FROM stock_moves WHERE medicine_id = ?1 "
                           "AND created_at < ?2"));
  stmt.bind_all(medicine_id, before_ms);
  return first_int_or_zero(stmt);
}

StorageResult<std::vector<LedgerMove>> load_medicine_moves(Db& db, std::string_view medicine_id, std::int64_t from_ms,
                                                           std::int64_t to_ms) {
  // Moves made in the same millisecond are ordered by rowid, which keeps their order stable. The
  // batch's deleted_at is not tested, so moves of a removed batch still appear.
  static const std::string sql = fmt::format(
      "SELECT {}\n"
      "FROM stock_moves s JOIN batches b ON b.id = s.batch_id\n"
      "WHERE s.medicine_id = ?1 AND s.created_at >= ?2 AND s.created_at < ?3\n"
      "ORDER BY s.created_at, s.rowid",
      row::select_list(stock_move_rows::kMove));
  return report_reads::report_rows(db, sql, stock_move_rows::kMove, medicine_id, from_ms, to_ms);
}

StorageResult<std::optional<std::string>> load_medicine_name(Db& db, std::string_view medicine_id) {
  RV_ASSIGN(auto stmt, db.prepare_uncached("SELECT name FROM medicines WHERE id = ?1"));
  stmt.bind(1, medicine_id);
  RV_ASSIGN(const bool found, stmt.step());
  // No row is an ordinary empty result; a failed step has already returned its error above.
  if (!found) return std::optional<std::string>{};
  return std::optional<std::string>{stmt.text(0)};
}

StorageResult<std::vector<ScheduleXMedicine>> load_schedule_x_medicines(Db& db, std::int64_t from_ms,
                                                                        std::int64_t to_ms) {
  // ?1 sits inside the select list, in the opening_units sum of kScheduleX, and ?2 in the EXISTS,
  // so from_ms must be bound before to_ms. A medicine whose moves all precede from_ms is still
  // listed with its opening units.
  static const std::string sql = fmt::format(
      "SELECT {}\n"
      "FROM medicines m\n"
      "WHERE m.schedule = 'X' AND m.deleted_at IS NULL\n"
      "  AND EXISTS (SELECT 1 FROM stock_moves s WHERE s.medicine_id = m.id AND s.created_at < ?2)\n"
      "ORDER BY m.name COLLATE NOCASE",
      row::select_list(stock_move_rows::kScheduleX));
  return report_reads::report_rows(db, sql, stock_move_rows::kScheduleX, from_ms, to_ms);
}

}  // namespace rv::storage
