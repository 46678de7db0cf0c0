/*
 * Reads the four lists of the expiry board, each with one capped SELECT. A layout pairs SQL
 * expressions with the members they fill, and the same layout both writes the select list and
 * reads the rows back, so the column order is stated once. Its expressions use the aliases b, m,
 * r, s and u, which the FROM clauses have to define. Statement texts are built on the first call
 * and kept in function statics; after that only the bound values change.
 */
#include "storage/medicines/expiry_board_rows.hpp"

#include <fmt/format.h>

#include "domain/try.hpp"
#include "storage/row_layout.hpp"
#include "storage/rows.hpp"

namespace rv::storage {

namespace expiry_rows {
using namespace row;

// Over batches b and their medicine m.
constexpr auto kBatch = row_layout(
    col<Id>("b.id", &ExpiryBatchRow::id),
    col<Id>("b.medicine_id", &ExpiryBatchRow::medicine_id),
    col<Text>("m.name", &ExpiryBatchRow::name),
    col<Text>("m.pack_label", &ExpiryBatchRow::pack_label),
    col<I64>("m.pack_size", &ExpiryBatchRow::pack_size),
    col<Text>("b.batch_no", &ExpiryBatchRow::batch_no),
    col<Text>("b.expiry", &ExpiryBatchRow::expiry),
    col<I64>("b.qty_units", &ExpiryBatchRow::qty_units),
    col<I64>("b.mrp_paise", &ExpiryBatchRow::mrp),
    col<OptI64>("b.cost_paise", &ExpiryBatchRow::cost),
    col<Text>("coalesce(m.barcode, '')", &ExpiryBatchRow::barcode),
    col<Text>("coalesce(m.rack, '')", &ExpiryBatchRow::rack),
    col<OptId>("(SELECT p.supplier_id FROM purchase_lines l JOIN purchases p ON p.id = l.purchase_id "
               "WHERE l.batch_id = b.id AND p.status = 'posted' ORDER BY p.received_date DESC, p.created_at DESC "
               "LIMIT 1)",
               &ExpiryBatchRow::supplier_id),
    col<OptText>("(SELECT p.supplier_name FROM purchase_lines l JOIN purchases p ON p.id = l.purchase_id "
                 "WHERE l.batch_id = b.id AND p.status = 'posted' ORDER BY p.received_date DESC, p.created_at DESC "
                 "LIMIT 1)",
                 &ExpiryBatchRow::supplier_name));

// Over purchase_returns r.
constexpr auto kDebitNote = row_layout(
    col<Id>("r.id", &DebitNoteCardRow::id),
    col<I64>("r.version", &DebitNoteCardRow::version),
    col<Text>("r.dn_no", &DebitNoteCardRow::dn_no),
    col<Text>("r.return_date", &DebitNoteCardRow::return_date),
    col<Id>("r.supplier_id", &DebitNoteCardRow::supplier_id),
    col<Text>("r.supplier_name", &DebitNoteCardRow::supplier_name),
    col<Text>("r.reason", &DebitNoteCardRow::reason),
    col<I64>("r.total", &DebitNoteCardRow::total),
    col<I64>("(SELECT count(*) FROM purchase_return_lines l WHERE l.return_id = r.id AND l.deleted_at IS NULL)",
             &DebitNoteCardRow::lines),
    col<OptI64>("r.credit_at", &DebitNoteCardRow::credit_at),
    col<OptText>("r.credit_ref", &DebitNoteCardRow::credit_ref));

// Over stock_moves s, its batch b, the batch's medicine m and the user who wrote it off (u).
constexpr auto kWriteOff = row_layout(
    col<Id>("s.id", &BoardWriteOffRow::id),
    col<Id>("s.batch_id", &BoardWriteOffRow::batch_id),
    col<Text>("m.name", &BoardWriteOffRow::name),
    col<Text>("b.batch_no", &BoardWriteOffRow::batch_no),
    col<Text>("b.expiry", &BoardWriteOffRow::expiry),
    col<I64>("m.pack_size", &BoardWriteOffRow::pack_size),
    col<I64>("-s.qty_units", &BoardWriteOffRow::units),
    col<I64>("b.mrp_paise", &BoardWriteOffRow::mrp),
    col<OptI64>("b.cost_paise", &BoardWriteOffRow::cost),
    col<Text>("s.reason", &BoardWriteOffRow::reason),
    col<I64>("s.created_at", &BoardWriteOffRow::created_at),
    col<OptText>("u.display_name", &BoardWriteOffRow::by_name));

// The two batch reads share everything but which side of today they take and their order.
std::string batch_sql(std::string_view side, std::string_view order) {
  // The side goes in as bare SQL after AND, without brackets, so a condition with a top-level OR
  // would let deleted or empty batches through. It may use ?1 and ?2; ?3 is the limit. Nothing
  // here escapes either argument, so both have to be fixed SQL and not input.
  return fmt::format(
      "SELECT {}\nFROM batches b JOIN medicines m ON m.id = b.medicine_id\n"
      "WHERE b.deleted_at IS NULL AND b.qty_units > 0 AND {}\n"
      "ORDER BY {}\nLIMIT ?3",
      select_list(kBatch), side, order);
}

// Binds by position, today as ?1, horizon as ?2 and limit as ?3, so a statement passed in has to
// keep that numbering.
StorageResult<std::vector<ExpiryBatchRow>> read_batches(Db& db, const std::string& sql, std::string_view today,
                                                        std::string_view horizon, std::int64_t limit) {
  RV_ASSIGN(auto stmt, db.prepare(sql));
  stmt.bind_all(today, horizon, limit);
  return collect_rows(stmt, row_reader(kBatch));
}

}  // namespace expiry_rows

StorageResult<std::vector<ExpiryBatchRow>> read_expired_batches(Db& db, std::string_view today,
                                                                std::string_view horizon, std::int64_t limit) {
  // Dates compare as text, which follows the calendar for year-month-day strings: on 2026-03-15 a
  // batch of 2026-03-14 is listed and one of 2026-03-15 is not. The test ?2 = ?2 holds for
  // whatever horizon text is bound, so it filters nothing and lets this read share read_batches.
  static const std::string sql =
      expiry_rows::batch_sql("b.expiry < ?1 AND ?2 = ?2", "b.expiry DESC, m.name COLLATE NOCASE DESC");
  return expiry_rows::read_batches(db, sql, today, horizon, limit);
}

StorageResult<std::vector<ExpiryBatchRow>> read_expiring_batches(Db& db, std::string_view today,
                                                                 std::string_view horizon, std::int64_t limit) {
  // Both ends are included, so a batch that expires today is still listed here and not among the
  // expired ones. A horizon before today gives no rows.
  static const std::string sql =
      expiry_rows::batch_sql("b.expiry >= ?1 AND b.expiry <= ?2", "b.expiry, m.name COLLATE NOCASE");
  return expiry_rows::read_batches(db, sql, today, horizon, limit);
}

StorageResult<std::vector<DebitNoteCardRow>> read_board_debit_notes(Db& db, std::int64_t since, std::int64_t limit) {
  // A note without credit qualifies whatever its age; with since at 1000, one credited at 1000 is
  // kept and one at 999 is dropped. The limit cuts after the sort, so the oldest return dates drop
  // out first, waiting notes included.
  static const std::string sql = fmt::format(
      "SELECT {}\nFROM purchase_returns r\n"
      "WHERE r.deleted_at IS NULL AND (r.credit_at IS NULL OR r.credit_at >= ?1)\n"
      "ORDER BY r.return_date DESC, r.created_at DESC\nLIMIT ?2",
      row::select_list(expiry_rows::kDebitNote));
  RV_ASSIGN(auto stmt, db.prepare(sql));
  stmt.bind_all(since, limit);
  return collect_rows(stmt, row::row_reader(expiry_rows::kDebitNote));
}

StorageResult<std::vector<BoardWriteOffRow>> read_board_write_offs(Db& db, std::int64_t since, std::int64_t limit) {
  // The LEFT JOIN keeps a write-off whose created_by matches no user, with by_name left empty.
  // Moves hold a signed change, so only negative ones are taken and the layout negates them: -3
  // reads as 3 units. Prices come from the batch row as it stands at the read, not from the move.
  static const std::string sql = fmt::format(
      "SELECT {}\n"
      "FROM stock_moves s JOIN batches b ON b.id = s.batch_id JOIN medicines m ON m.id = b.medicine_id\n"
      "LEFT JOIN users u ON u.id = s.created_by\n"
      "WHERE s.kind = 'write_off' AND s.qty_units < 0 AND s.created_at >= ?1\n"
      "ORDER BY s.created_at DESC\nLIMIT ?2",
      row::select_list(expiry_rows::kWriteOff));
  RV_ASSIGN(auto stmt, db.prepare(sql));
  stmt.bind_all(since, limit);
  return collect_rows(stmt, row::row_reader(expiry_rows::kWriteOff));
}

}  // namespace rv::storage
