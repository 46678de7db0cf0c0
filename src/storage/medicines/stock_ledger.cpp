/*
 * Changes the stock of batches and reads batches and their ledger back, through row layouts that
 * give both the SELECT list and the reader of each row. A stock change takes two steps: the
 * batch's medicine and balance are read, then the held form checks the new balance and writes the
 * batch and its ledger row. A caller that already knows the balance enters at the second step. New
 * and edited batches share one column list that has no quantity, so an inserted batch holds no
 * stock until a move follows.
 */
#include "storage/medicines/stock_ledger.hpp"

#include <fmt/format.h>

#include "domain/try.hpp"
#include "storage/row_layout.hpp"
#include "storage/row_reads.hpp"
#include "storage/rows.hpp"

namespace rv::storage {

// The rows read here; a namespace of their own keeps the short kind names out of the file.
namespace ledger_batch_rows {
using namespace row;

// Over batches.
constexpr auto kBatch = row_layout(
    col<Id>("id", &Batch::id),
    col<Id>("medicine_id", &Batch::medicine_id),
    col<Text>("batch_no", &Batch::batch_no),
    col<Text>("expiry", &Batch::expiry),
    col<OptText>("mfg_date", &Batch::mfg_date),
    col<I64>("mrp_paise", &Batch::mrp),
    col<I64>("sale_paise", &Batch::sale),
    col<OptI64>("cost_paise", &Batch::cost),
    col<I64>("qty_units", &Batch::qty_units),
    col<I64>("version", &Batch::version),
    col<I64>("created_at", &Batch::created_at));

// Over batches; the id is the one asked for.
constexpr auto kHeld = row_layout(
    col<Text>("medicine_id", &HeldBatch::medicine_id),
    col<I64>("qty_units", &HeldBatch::balance));

// Over stock_moves sm, its batch b and the user who made it (u).
constexpr auto kMove = row_layout(
    col<Id>("sm.id", &StockMove::id),
    col<I64>("sm.created_at", &StockMove::at),
    col<Id>("sm.batch_id", &StockMove::batch_id),
    col<Text>("b.batch_no", &StockMove::batch_no),
    col<Enum<&parse_stock_move_kind>>("sm.kind", &StockMove::kind),
    col<I64>("sm.qty_units", &StockMove::qty_units),
    col<I64>("sm.balance_after", &StockMove::balance_after),
    col<Text>("sm.reason", &StockMove::reason),
    col<OptText>("u.display_name", &StockMove::by_name),
    col<OptText>("sm.ref_entity", &StockMove::ref_entity),
    col<OptText>("sm.ref_id", &StockMove::ref_id));

}  // namespace ledger_batch_rows

namespace {

// Shared by insert and edit. Neither medicine_id nor qty_units is in the list, so an edit can't
// hand a batch to another medicine or change stock without a ledger row.
Columns batch_columns(const NewBatch& batch) {
  return {{"batch_no", batch.batch_no},     {"expiry", batch.expiry},
          {"mfg_date", batch.mfg_date},     {"mrp_paise", batch.mrp_paise},
          {"sale_paise", batch.sale_paise}, {"cost_paise", batch.cost_paise}};
}

}  // namespace

// The member's number is the index into the texts, so a new kind has to take the same place in the
// enum and in the texts, and `kind` has to be a declared member.
std::string_view stock_move_kind_text(StockMoveKind kind) {
  return kStockMoveKindTexts[static_cast<std::size_t>(kind)];
}

// Compares whole texts, so case counts: "sale" is found, "Sale" is not. The move layout reads its
// kind column through this function, which is how an unknown stored kind turns into an error of
// the listing.
domain::DomainResult<StockMoveKind> parse_stock_move_kind(std::string_view text) {
  for (StockMoveKind kind : kAllStockMoveKinds) {
    if (stock_move_kind_text(kind) == text) return kind;
  }
  return std::unexpected(domain::DomainError::invalid(fmt::format("stock move {}", text)));
}

StorageResult<std::int64_t> apply_stock_move(Db& db, const InstallIdentity& identity,
                                             const RowId& batch_id, const NewStockMove& move) {
  // Checked here as well as in the held form, so that a zero is refused without a query, whether
  // or not the batch exists.
  if (move.qty_units == 0) {
    return std::unexpected(domain::DomainError::invalid("Quantity can't be zero"));
  }
  static const std::string sql = fmt::format("SELECT {} FROM batches WHERE id = ?1 AND deleted_at IS NULL",
                                             row::select_list(ledger_batch_rows::kHeld));
  RV_ASSIGN(auto row, db.query_row(sql, batch_id.text()));
  if (!row) return std::unexpected(StorageError::not_found("batch"));
  RV_ASSIGN(HeldBatch batch, row::read_row(ledger_batch_rows::kHeld, *row));
  // The layout reads only the medicine and the balance, so the id has to be filled in before the
  // update below uses it.
  batch.id = batch_id;
  row.reset();  // gives the cached statement back before the writes
  return apply_stock_move_to_held(db, identity, batch, move);
}

// Works from batch.balance without looking at the table, so a caller making several moves on one
// batch has to carry the returned balance into the next call; an old one would overwrite the
// stored quantity with a wrong sum.
StorageResult<std::int64_t> apply_stock_move_to_held(Db& db, const InstallIdentity& identity,
                                                     const HeldBatch& batch, const NewStockMove& move) {
  if (move.qty_units == 0) {
    return std::unexpected(domain::DomainError::invalid("Quantity can't be zero"));
  }
  std::int64_t after = 0;
  // From a balance of 0 or more only an addition can overflow: the largest 64-bit value plus 1
  // stops here, before a wrapped sum could pass for a negative balance.
  if (__builtin_add_overflow(batch.balance, move.qty_units, &after)) {
    return std::unexpected(domain::make_quantity_too_large_error());
  }
  // Holding 5, a move of -5 gives 0 and passes; -6 gives -1 and is refused, naming the 5.
  if (after < 0) {
    return std::unexpected(
        domain::DomainError::invalid(fmt::format("Only {} in stock in this batch", batch.balance)));
  }
  RV_TRY(update_row(db, kBatchesTable, identity, batch.id, std::nullopt, {{"qty_units", after}}));
  // Entity and id are written both or neither; without a reference both columns are NULL.
  const bool referenced = move.reference.has_value();
  RV_TRY(insert_row(db, kStockMovesTable, identity, new_row_id(),
                    {{"batch_id", batch.id},
                     {"medicine_id", batch.medicine_id},
                     {"kind", stock_move_kind_text(move.kind)},
                     {"qty_units", move.qty_units},
                     {"balance_after", after},
                     {"reason", move.reason},
                     {"ref_entity", referenced ? SqlValue(move.reference->entity) : SqlValue()},
                     {"ref_id", referenced ? SqlValue(move.reference->id) : SqlValue()}}));
  return after;
}

// SQLite's built-in upper() folds ASCII letters, so "ab1" meets "AB1". Without its own id as
// `exclude`, a batch being edited would find itself.
StorageResult<std::optional<RowId>> find_batch_by_identity(Db& db, const RowId& medicine_id,
                                                           std::string_view batch_no,
                                                           domain::Paise mrp,
                                                           const std::optional<RowId>& exclude) {
  // Every value goes in as text, the MRP too (hence the CAST), and an empty excluded id
  // leaves nothing out.
  RV_ASSIGN(auto row,
            db.query_row("SELECT id FROM batches WHERE medicine_id = ?1 "
                         "AND upper(batch_no) = upper(?2) AND mrp_paise = CAST(?3 AS INTEGER) "
                         "AND deleted_at IS NULL AND id <> ?4",
                         medicine_id.text(), batch_no, std::to_string(mrp),
                         exclude ? exclude->text() : std::string()));
  // No match is a successful but empty answer, not an error.
  if (!row) return std::optional<RowId>{};
  RV_ASSIGN(RowId id, column_row_id(*row, 0));
  return std::optional<RowId>{id};
}

StorageResult<RowId> insert_batch(Db& db, const InstallIdentity& identity,
                                  const RowId& medicine_id, const NewBatch& batch,
                                  const std::optional<RowId>& import_id) {
  Columns columns = batch_columns(batch);
  // Only an insert names the medicine, so this column is added here and not in the shared list.
  columns.insert(columns.begin(), Column{"medicine_id", medicine_id});
  if (import_id) columns.push_back({"import_id", *import_id});
  const RowId id = new_row_id();
  RV_TRY(insert_row(db, kBatchesTable, identity, id, columns));
  return id;
}

// The caller's version is passed on, unlike in a stock move, so an edit based on an older read is
// refused.
StorageResult<void> update_batch_row(Db& db, const InstallIdentity& identity, const RowId& id,
                                     std::int64_t version, const NewBatch& batch) {
  return update_row(db, kBatchesTable, identity, id, version, batch_columns(batch));
}

StorageResult<Batch> get_batch(Db& db, const RowId& id) {
  static const std::string sql = fmt::format(
      "SELECT {} FROM batches WHERE id = ?1 AND deleted_at IS NULL", row::select_list(ledger_batch_rows::kBatch));
  RV_ASSIGN(auto row, db.query_row(sql, id.text()));
  if (!row) return std::unexpected(StorageError::not_found("batch"));
  return row::read_row(ledger_batch_rows::kBatch, *row);
}

// Dates sort correctly as text because the year comes first: "2030-12-31" stands before
// "2031-01-31". A true ?2 satisfies the OR for every row, so empty batches stay in; a false one
// leaves the decision to the quantity.
StorageResult<std::vector<Batch>> list_medicine_batches(Db& db, const RowId& medicine_id,
                                                        bool include_empty) {
  static const std::string sql = fmt::format(
      "SELECT {} FROM batches WHERE medicine_id = ?1 AND deleted_at IS NULL "
      "AND (?2 OR qty_units > 0) ORDER BY expiry, created_at",
      row::select_list(ledger_batch_rows::kBatch));
  RV_ASSIGN(Stmt stmt, db.prepare(sql));
  stmt.bind_all(medicine_id.text(), include_empty);
  return collect_rows(stmt, row::row_reader(ledger_batch_rows::kBatch));
}

// The LEFT JOIN keeps moves that have no matching user, with by_name empty; an inner join would
// drop them from the history.
StorageResult<std::vector<StockMove>> list_medicine_stock_moves(Db& db, const RowId& medicine_id,
                                                                std::int64_t limit) {
  static const std::string sql = fmt::format(
      "SELECT {} FROM stock_moves sm JOIN batches b ON b.id = sm.batch_id "
      "LEFT JOIN users u ON u.id = sm.created_by WHERE sm.medicine_id = ?1 "
      "ORDER BY sm.created_at DESC, sm.rowid DESC LIMIT ?2",
      row::select_list(ledger_batch_rows::kMove));
  RV_ASSIGN(Stmt stmt, db.prepare(sql));
  stmt.bind_all(medicine_id.text(), limit);
  return collect_rows(stmt, row::row_reader(ledger_batch_rows::kMove));
}

}  // namespace rv::storage
