/*
 * Stores and lists stock imports, and answers what an import or its undo must know first: which
 * batches and barcodes exist, what changed since a snapshot, and which medicines are still in use.
 * Each function runs one SQL statement. A row layout pairs each column with a struct field and
 * supplies both the select list and the reader, so the two stay in step. A row with deleted_at set
 * counts as removed, but some checks look at such rows on purpose of their wider scope, so the
 * test is written out in each query.
 */
#include "storage/imports/import_records.hpp"

#include <fmt/core.h>

#include "domain/try.hpp"
#include "storage/row_layout.hpp"
#include "storage/row_reads.hpp"
#include "storage/rows.hpp"

namespace rv::storage {

// The rows read here; a namespace of their own keeps the short kind names out of the file.
namespace import_rows {
using namespace row;

// Over imports i and the user who made it (u).
constexpr auto kImport = row_layout(
    col<Id>("i.id", &ImportRecord::id),
    col<I64>("i.created_at", &ImportRecord::at),
    col<OptText>("u.display_name", &ImportRecord::by_name),
    col<Text>("i.file_name", &ImportRecord::file_name),
    col<Text>("i.source", &ImportRecord::source),
    col<I64>("i.rows", &ImportRecord::rows),
    col<I64>("i.new_medicines", &ImportRecord::new_medicines),
    col<I64>("i.batches", &ImportRecord::batches),
    col<I64>("i.units", &ImportRecord::units),
    col<OptI64>("i.undone_at", &ImportRecord::undone_at));

// Over batches.
constexpr auto kImportBatch = row_layout(
    col<Id>("id", &ImportBatch::id),
    col<I64>("qty_units", &ImportBatch::qty_units),
    col<Text>("medicine_id", &ImportBatch::medicine_id));

// Over batches.
constexpr auto kBatchIdentity = row_layout(
    col<Id>("medicine_id", &BatchIdentity::medicine_id),
    col<Text>("upper(batch_no)", &BatchIdentity::batch_no),
    col<I64>("mrp_paise", &BatchIdentity::mrp));

}  // namespace import_rows

namespace {

// Built once, on first use. The text runs on through the FROM clause, so callers add only a WHERE
// and must use the aliases i and u. The LEFT JOIN keeps an import whose user row is missing;
// by_name is then unset.
const std::string& import_columns() {
  static const std::string columns =
      fmt::format("{} FROM imports i LEFT JOIN users u ON u.id = i.created_by",
                  row::select_list(import_rows::kImport));
  return columns;
}

// Reads one row at most. `value` must live until this returns; a temporary such as id.text() in
// the call does, and so outlasts the statement.
StorageResult<std::optional<ImportRecord>> one_import(Db& db, std::string_view sql,
                                                      std::string_view value) {
  RV_ASSIGN(auto stmt, db.prepare(sql));
  stmt.bind_all(value);
  return next_row(stmt, row::row_reader(import_rows::kImport));
}

// The SQL passed in must select a single text column and take the import id as ?1 and the limit as
// ?2.
StorageResult<std::vector<std::string>> names(Db& db, std::string_view sql, const RowId& import_id,
                                              std::int64_t limit) {
  RV_ASSIGN(auto stmt, db.prepare(sql));
  stmt.bind_all(import_id.text(), limit);
  return collect_texts(stmt);
}

}  // namespace

StorageResult<void> insert_import(Db& db, const InstallIdentity& identity, const RowId& id,
                                  const NewImport& import) {
  return insert_row(db, kImportsTable, identity, id,
                    {{"file_name", import.file_name},
                     {"file_sha256", import.file_sha256},
                     {"source", import.source},
                     {"rows", import.rows},
                     {"new_medicines", import.new_medicines},
                     {"batches", import.batches},
                     {"units", import.units}});
}

// A limit of 0 gives no rows, and SQLite reads a negative one as no limit. Imports with an equal
// created_at come in no set order.
StorageResult<std::vector<ImportRecord>> list_imports(Db& db, std::int64_t limit) {
  RV_ASSIGN(auto stmt, db.prepare(fmt::format(
                           "SELECT {} WHERE i.deleted_at IS NULL ORDER BY i.created_at DESC LIMIT ?1",
                           import_columns())));
  stmt.bind_all(limit);
  return collect_rows(stmt, row::row_reader(import_rows::kImport));
}

StorageResult<std::optional<ImportRecord>> get_import(Db& db, const RowId& id) {
  return one_import(db,
                    fmt::format("SELECT {} WHERE i.id = ?1 AND i.deleted_at IS NULL", import_columns()),
                    id.text());
}

// An undone import does not match, so the same file is no longer found once its import has been
// undone.
StorageResult<std::optional<ImportRecord>> find_import_by_sha256(Db& db, std::string_view sha256) {
  return one_import(db,
                    fmt::format("SELECT {} WHERE i.file_sha256 = ?1 AND i.undone_at IS NULL AND "
                                "i.deleted_at IS NULL\nORDER BY i.created_at DESC LIMIT 1",
                                import_columns()),
                    sha256);
}

// Batch numbers are raised to upper case by the query, so "ab1" and "AB1" compare equal. A caller
// must do the same to its own numbers before comparing.
StorageResult<std::vector<BatchIdentity>> list_batch_identities(Db& db) {
  static const std::string sql = fmt::format("SELECT {} FROM batches WHERE deleted_at IS NULL",
                                             row::select_list(import_rows::kBatchIdentity));
  RV_ASSIGN(auto stmt, db.prepare(sql));
  return collect_rows(stmt, row::row_reader(import_rows::kBatchIdentity));
}

// Blank barcodes are left out because many medicines can share them. A NULL would drop out too, as
// NULL <> '' is not true.
StorageResult<std::vector<std::string>> list_live_barcodes(Db& db) {
  RV_ASSIGN(auto stmt, db.prepare("SELECT barcode FROM medicines WHERE deleted_at IS NULL AND "
                                  "barcode <> ''"));
  return collect_texts(stmt);
}

// max over an empty table gives NULL, which coalesce turns into 0. Take this before reading the
// data a plan rests on: a change in between then counts as later and is not missed.
StorageResult<std::int64_t> last_change_seq(Db& db) {
  return db.query_int("SELECT coalesce(max(seq), 0) FROM change_log");
}

// A batch update with payload {"qty_units":40} is ignored. One with
// {"mrp_paise":500,"qty_units":40} counts, as does an insert of a batch or any change to a
// medicine. The test depends on how the payload is written: a space after the brace or another key
// order would change the answer.
StorageResult<bool> stock_identities_changed_since(Db& db, std::int64_t seq) {
  // A balance written alone logs the payload {"qty_units":N} (keys in byte order, so one
  // key means no comma).
  RV_ASSIGN(const std::int64_t changed,
            db.query_int("SELECT EXISTS (SELECT 1 FROM change_log WHERE seq > ?1 AND "
                         "entity IN ('medicines', 'batches') AND NOT (entity = 'batches' AND "
                         "op = 'update' AND payload GLOB '{\"qty_units\":*' AND instr(payload, ',') = 0))",
                         seq));
  return changed != 0;
}

// Broader than stock_identities_changed_since: a balance alone counts here, since the undo depends
// on it. Orders and counts match on the entity alone, whichever medicines they name, so an
// unrelated order also gives true. Medicines and batches are looked up without a deleted_at test,
// so removing one of them, which leaves its row in place, is noticed.
StorageResult<bool> import_undo_changed_since(Db& db, const RowId& import_id, std::int64_t seq) {
  RV_ASSIGN(const std::int64_t changed,
            db.query_int("SELECT EXISTS (SELECT 1 FROM change_log c WHERE c.seq > ?1 AND (c.entity IN "
                         "('purchase_orders', 'purchase_order_lines', 'stock_counts', 'stock_count_lines') "
                         "OR (c.entity = 'imports' AND c.entity_id = ?2) OR (c.entity = 'medicines' AND "
                         "EXISTS (SELECT 1 FROM medicines m WHERE m.id = c.entity_id AND m.import_id = ?2)) "
                         "OR (c.entity = 'batches' AND EXISTS (SELECT 1 FROM batches b WHERE b.id = "
                         "c.entity_id AND (b.import_id = ?2 OR b.medicine_id IN (SELECT id FROM medicines "
                         "WHERE import_id = ?2))))))",
                         seq, import_id.text()));
  return changed != 0;
}

// Batches with a balance of zero are included.
StorageResult<std::vector<ImportBatch>> list_import_batches(Db& db, const RowId& import_id) {
  static const std::string sql = fmt::format("SELECT {} FROM batches WHERE import_id = ?1 AND deleted_at IS NULL",
                                             row::select_list(import_rows::kImportBatch));
  RV_ASSIGN(auto stmt, db.prepare(sql));
  stmt.bind_all(import_id.text());
  return collect_rows(stmt, row::row_reader(import_rows::kImportBatch));
}

// The NULL test is needed because NULL <> ?1 is not true in SQL. Without it, a batch that came
// from no import would be overlooked. A medicine with only this import's batches is listed; one
// that also holds a live batch with a NULL import_id is not.
StorageResult<std::vector<RowId>> list_import_medicines_without_batches(Db& db,
                                                                      const RowId& import_id) {
  RV_ASSIGN(auto stmt,
            db.prepare("SELECT m.id FROM medicines m WHERE m.import_id = ?1 AND m.deleted_at IS NULL "
                       "AND NOT EXISTS (SELECT 1 FROM batches b WHERE b.medicine_id = m.id AND "
                       "b.deleted_at IS NULL\nAND (b.import_id IS NULL OR b.import_id <> ?1))"));
  stmt.bind_all(import_id.text());
  return collect_rows(stmt, [](const Stmt& row) { return column_row_id(row, 0); });
}

// IS gives true or false even for NULL, where = would give NULL and the row would drop out of the
// result. A move with no reference is therefore reported. Deleted batches are not filtered out, so
// a move on one still counts. DISTINCT names a medicine once however many moves it has.
StorageResult<std::vector<std::string>> moved_import_medicine_names(Db& db, const RowId& import_id,
                                                                    std::int64_t limit) {
  return names(db,
               "SELECT DISTINCT m.name FROM stock_moves sm JOIN batches b ON b.id = sm.batch_id "
               "JOIN medicines m ON m.id = b.medicine_id WHERE b.import_id = ?1 AND "
               "NOT (sm.ref_entity IS 'imports' AND sm.ref_id IS ?1) ORDER BY m.name LIMIT ?2",
               import_id, limit);
}

// The NOT EXISTS part repeats the rule of list_import_medicines_without_batches, and the two must
// change together, or the check would cover other medicines than the undo removes. A medicine kept
// by a batch from elsewhere is not reported, even with an open order.
StorageResult<std::vector<std::string>> ordered_import_medicine_names(Db& db,
                                                                      const RowId& import_id,
                                                                      std::int64_t limit) {
  return names(db,
               "SELECT DISTINCT m.name FROM purchase_order_lines l "
               "JOIN purchase_orders o ON o.id = l.po_id JOIN medicines m ON m.id = l.medicine_id "
               "WHERE m.import_id = ?1 AND m.deleted_at IS NULL AND l.deleted_at IS NULL AND "
               "o.deleted_at IS NULL AND o.status IN ('open', 'partial') AND NOT EXISTS (SELECT 1 "
               "FROM batches b WHERE b.medicine_id = m.id AND b.deleted_at IS NULL AND "
               "(b.import_id IS NULL OR b.import_id <> ?1)) ORDER BY m.name LIMIT ?2",
               import_id, limit);
}

// Only counts with status 'open' matter; lines of any other count are passed over. A batch held by
// two open counts appears once, because DISTINCT works on the joined text: medicine "A" with batch
// "B1" gives "A B1".
StorageResult<std::vector<std::string>> counted_import_batch_names(Db& db, const RowId& import_id,
                                                                   std::int64_t limit) {
  return names(db,
               "SELECT DISTINCT m.name || ' ' || b.batch_no AS label FROM stock_count_lines l "
               "JOIN stock_counts c ON c.id = l.count_id JOIN batches b ON b.id = l.batch_id "
               "JOIN medicines m ON m.id = b.medicine_id WHERE b.import_id = ?1 AND "
               "b.deleted_at IS NULL AND l.deleted_at IS NULL AND c.deleted_at IS NULL AND "
               "c.status = 'open' ORDER BY label LIMIT ?2",
               import_id, limit);
}

// min keeps the end inside the vector: with 2 names and n = 5 both are copied, and n = 0 gives an
// empty list. The order stays as given.
std::vector<std::string> copy_first_names(const std::vector<std::string>& names, std::size_t n) {
  return {names.begin(), names.begin() + static_cast<std::ptrdiff_t>(std::min(n, names.size()))};
}

}  // namespace rv::storage
