#include "storage/medicines/stock_ledger.hpp"

#include <fmt/format.h>

#include "domain/try.hpp"
#include "storage/rows.hpp"

namespace rv::storage {
namespace {

// Positions 0..10, read by map_batch_row.
constexpr std::string_view kBatchColumns =
    "id, medicine_id, batch_no, expiry, mfg_date, mrp_paise, sale_paise, cost_paise, qty_units, "
    "version, created_at";

StorageResult<Batch> map_batch_row(const Stmt& stmt) {
  Batch batch;
  RV_ASSIGN(batch.id, read_row_id(stmt, 0));
  RV_ASSIGN(batch.medicine_id, read_row_id(stmt, 1));
  batch.batch_no = stmt.text(2);
  batch.expiry = stmt.text(3);
  batch.mfg_date = stmt.opt_text(4);
  batch.mrp = stmt.int64(5);
  batch.sale = stmt.int64(6);
  batch.cost = stmt.opt_int64(7);
  batch.qty_units = stmt.int64(8);
  batch.version = stmt.int64(9);
  batch.created_at = stmt.int64(10);
  return batch;
}

StorageResult<StockMove> map_move_row(const Stmt& stmt) {
  StockMove move;
  RV_ASSIGN(move.id, read_row_id(stmt, 0));
  move.at = stmt.int64(1);
  RV_ASSIGN(move.batch_id, read_row_id(stmt, 2));
  move.batch_no = stmt.text(3);
  auto kind = parse_stock_move_kind(stmt.text(4));
  if (!kind) return std::unexpected(column_conversion_error(4, kind.error()));
  move.kind = *kind;
  move.qty_units = stmt.int64(5);
  move.balance_after = stmt.int64(6);
  move.reason = stmt.text(7);
  move.by_name = stmt.opt_text(8);
  move.ref_entity = stmt.opt_text(9);
  move.ref_id = stmt.opt_text(10);
  return move;
}

Columns batch_columns(const NewBatch& batch) {
  return {{"batch_no", batch.batch_no},     {"expiry", batch.expiry},
          {"mfg_date", batch.mfg_date},     {"mrp_paise", batch.mrp_paise},
          {"sale_paise", batch.sale_paise}, {"cost_paise", batch.cost_paise}};
}

}  // namespace

std::string_view stock_move_kind_text(StockMoveKind kind) {
  return kStockMoveKindTexts[static_cast<std::size_t>(kind)];
}

domain::DomainResult<StockMoveKind> parse_stock_move_kind(std::string_view text) {
  for (StockMoveKind kind : kAllStockMoveKinds) {
    if (stock_move_kind_text(kind) == text) return kind;
  }
  return std::unexpected(domain::DomainError::invalid(fmt::format("stock move {}", text)));
}

StorageResult<std::int64_t> apply_stock_move(Db& db, const InstallIdentity& identity,
                                             const RowId& batch_id, const NewStockMove& move) {
  if (move.qty_units == 0) {
    return std::unexpected(domain::DomainError::invalid("Quantity can't be zero"));
  }
  RV_ASSIGN(auto row, db.query_row("SELECT medicine_id, qty_units FROM batches "
                                   "WHERE id = ?1 AND deleted_at IS NULL",
                                   batch_id.text()));
  if (!row) return std::unexpected(StorageError::not_found("batch"));
  HeldBatch batch{batch_id, row->text(0), row->int64(1)};
  row.reset();  // gives the cached statement back before the writes
  return apply_stock_move_to_held(db, identity, batch, move);
}

StorageResult<std::int64_t> apply_stock_move_to_held(Db& db, const InstallIdentity& identity,
                                                     const HeldBatch& batch, const NewStockMove& move) {
  if (move.qty_units == 0) {
    return std::unexpected(domain::DomainError::invalid("Quantity can't be zero"));
  }
  std::int64_t after = 0;
  if (__builtin_add_overflow(batch.balance, move.qty_units, &after)) {
    return std::unexpected(domain::make_quantity_too_large_error());
  }
  if (after < 0) {
    return std::unexpected(
        domain::DomainError::invalid(fmt::format("Only {} in stock in this batch", batch.balance)));
  }
  RV_TRY(update_row(db, kBatchesTable, identity, batch.id, std::nullopt, {{"qty_units", after}}));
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
  if (!row) return std::optional<RowId>{};
  RV_ASSIGN(RowId id, read_row_id(*row, 0));
  return std::optional<RowId>{id};
}

StorageResult<RowId> insert_batch(Db& db, const InstallIdentity& identity,
                                  const RowId& medicine_id, const NewBatch& batch,
                                  const std::optional<RowId>& import_id) {
  Columns columns = batch_columns(batch);
  columns.insert(columns.begin(), Column{"medicine_id", medicine_id});
  if (import_id) columns.push_back({"import_id", *import_id});
  const RowId id = new_row_id();
  RV_TRY(insert_row(db, kBatchesTable, identity, id, columns));
  return id;
}

StorageResult<void> update_batch_row(Db& db, const InstallIdentity& identity, const RowId& id,
                                     std::int64_t version, const NewBatch& batch) {
  return update_row(db, kBatchesTable, identity, id, version, batch_columns(batch));
}

StorageResult<Batch> get_batch(Db& db, const RowId& id) {
  static const std::string sql = fmt::format(
      "SELECT {} FROM batches WHERE id = ?1 AND deleted_at IS NULL", kBatchColumns);
  RV_ASSIGN(auto row, db.query_row(sql, id.text()));
  if (!row) return std::unexpected(StorageError::not_found("batch"));
  return map_batch_row(*row);
}

StorageResult<std::vector<Batch>> list_medicine_batches(Db& db, const RowId& medicine_id,
                                                        bool include_empty) {
  static const std::string sql = fmt::format(
      "SELECT {} FROM batches WHERE medicine_id = ?1 AND deleted_at IS NULL "
      "AND (?2 OR qty_units > 0) ORDER BY expiry, created_at",
      kBatchColumns);
  RV_ASSIGN(Stmt stmt, db.prepare(sql));
  stmt.bind_all(medicine_id.text(), include_empty);
  return collect_rows(stmt, map_batch_row);
}

StorageResult<std::vector<StockMove>> list_medicine_stock_moves(Db& db, const RowId& medicine_id,
                                                                std::int64_t limit) {
  RV_ASSIGN(Stmt stmt,
            db.prepare("SELECT sm.id, sm.created_at, sm.batch_id, b.batch_no, sm.kind, "
                       "sm.qty_units, sm.balance_after, sm.reason, u.display_name, "
                       "sm.ref_entity, sm.ref_id FROM stock_moves sm "
                       "JOIN batches b ON b.id = sm.batch_id "
                       "LEFT JOIN users u ON u.id = sm.created_by "
                       "WHERE sm.medicine_id = ?1 "
                       "ORDER BY sm.created_at DESC, sm.rowid DESC LIMIT ?2"));
  stmt.bind_all(medicine_id.text(), limit);
  return collect_rows(stmt, map_move_row);
}

}  // namespace rv::storage
