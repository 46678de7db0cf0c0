/*
 * Writes a stock import, and later its undo, as rows on the caller's connection. The commit
 * inserts the import row, then builds a list of medicine ids, inserting the new medicines as it
 * goes, and each batch finds its medicine by position in that list. A batch gets its row, a
 * change-log row for its balance and an opening move. The undo clears and deletes the batches,
 * then the medicines, and marks the import row last. An error returns at once with earlier writes
 * still in place, so the caller has to roll its transaction back.
 */
#include "storage/imports/stock_import_store.hpp"

#include "domain/dates.hpp"
#include "domain/domain_error.hpp"
#include "domain/try.hpp"
#include "storage/medicines/medicine_store.hpp"
#include "storage/rows.hpp"

namespace rv::storage {
namespace {

constexpr std::string_view kImportUndoneReason = "Import undone";

// The balance is left out here: the commit adds qty_units after these columns when it prepares the
// insert, and passes its value separately for each row.
Columns imported_batch_columns(const RowId& medicine_id, const NewBatch& batch, const RowId& import_id) {
  return {{"medicine_id", medicine_id},     {"batch_no", batch.batch_no},     {"expiry", batch.expiry},
          {"mfg_date", batch.mfg_date},     {"mrp_paise", batch.mrp_paise}, {"sale_paise", batch.sale_paise},
          {"cost_paise", batch.cost_paise}, {"import_id", import_id}};
}

// `qty` is signed: positive for opening stock, negative when the undo takes stock out. `after` is
// the batch's balance once the move is made.
Columns stock_move_columns(const RowId& batch_id, std::string_view medicine_id, StockMoveKind kind,
                           std::int64_t qty, std::int64_t after, std::string_view reason,
                           const RowId& import_id) {
  return {{"batch_id", batch_id},   {"medicine_id", medicine_id}, {"kind", stock_move_kind_text(kind)},
          {"qty_units", qty},       {"balance_after", after},     {"reason", reason},
          {"ref_entity", kImportsTable}, {"ref_id", import_id}};
}

// A new batch's opening stock, refused as apply_stock_move refuses it.
StorageResult<void> check_opening_units(std::int64_t units) {
  // Zero is tested first so that it gets its own message; a negative figure would take stock from
  // a batch that holds none yet.
  if (units == 0) return std::unexpected(domain::DomainError::invalid("Quantity can't be zero"));
  if (units < 0) return std::unexpected(domain::DomainError::invalid("Only 0 in stock in this batch"));
  return {};
}

}  // namespace

StorageResult<void> write_stock_import(Db& db, const InstallIdentity& identity, const RowId& import_id,
                                       const NewImport& import, std::span<const ImportedMedicine> medicines,
                                       std::span<const ImportedBatch> batches) {
  RV_TRY(insert_import(db, identity, import_id, import));
  // One clock reading serves the medicines, batches, moves and the change-log rows written with
  // them.
  const std::int64_t now = domain::now_ms();

  // Runs parallel to `medicines`, existing ones included, or the batches' indexes would shift: for
  // {existing, new}, a batch with medicine = 1 belongs to the new one.
  std::vector<RowId> medicine_ids;
  medicine_ids.reserve(medicines.size());
  // Prepared at the first new medicine, so an import that adds none prepares no medicine insert.
  std::optional<RowInserter> medicine_insert;
  for (const ImportedMedicine& medicine : medicines) {
    if (medicine.existing) {
      medicine_ids.push_back(*medicine.existing);
      continue;
    }
    Columns columns = medicine_columns(medicine.fields);
    columns.push_back({"import_id", import_id});
    if (!medicine_insert) {
      RV_ASSIGN(medicine_insert, RowInserter::prepare(db, kMedicinesTable, columns));
    }
    medicine_ids.push_back(new_row_id());
    RV_TRY(medicine_insert->insert(identity, medicine_ids.back(), now, 1, columns));
  }

  // The samples below read batches.front(), which needs at least one batch.
  if (batches.empty()) return {};
  // The batch goes in at its opening balance, so at the version its balance's update would
  // have given it; the update's change-log row is written all the same.
  Columns batch_sample = imported_batch_columns(import_id, batches.front().batch, import_id);
  // The import's id fills the medicine's place in this sample; each insert below passes its own
  // values.
  batch_sample.push_back({"qty_units", std::int64_t{0}});
  RV_ASSIGN(RowInserter batch_insert, RowInserter::prepare(db, kBatchesTable, batch_sample));
  RV_ASSIGN(RowInserter move_insert,
            RowInserter::prepare(db, kStockMovesTable,
                                 stock_move_columns(import_id, "", StockMoveKind::Opening, 1, 1, "", import_id)));
  for (const ImportedBatch& batch : batches) {
    RV_TRY(check_opening_units(batch.units));
    // An index past the end of the medicines throws here; it does not come back as an error
    // result.
    const RowId& medicine_id = medicine_ids.at(batch.medicine);
    const RowId batch_id = new_row_id();
    const SqlValue balance[] = {batch.units};
    RV_TRY(batch_insert.insert(identity, batch_id, now, 2, imported_batch_columns(medicine_id, batch.batch, import_id),
                               balance));
    RV_TRY(append_change_log_at(db, identity, now, kBatchesTable, batch_id, ChangeOp::Update,
                                {{"qty_units", batch.units}}));
    // A new batch starts from nothing, so the move's quantity and the balance after it are the
    // same: 45 units give 45 and 45.
    RV_TRY(move_insert.insert(identity, new_row_id(), now, 1,
                              stock_move_columns(batch_id, medicine_id.text(), StockMoveKind::Opening, batch.units,
                                                 batch.units, "", import_id)));
  }
  return {};
}

// The balances in `undo` must be current: the update sets 0 whatever the row holds, while the
// move's quantity comes from the list.
StorageResult<void> undo_stock_import(Db& db, const InstallIdentity& identity,
                                      const UndoImport& undo, std::int64_t now) {
  // The balance taken out and the batch deleted in one update: the version moves by one for
  // each, as the two writes would move it.
  RV_ASSIGN(Stmt batch_undo, db.prepare_uncached("UPDATE batches SET qty_units = 0, deleted_at = ?1, "
                                                 "updated_at = ?1, version = version + ?2 WHERE id = ?3 "
                                                 "AND deleted_at IS NULL"));
  RV_ASSIGN(RowInserter move_insert,
            RowInserter::prepare(db, kStockMovesTable,
                                 stock_move_columns(undo.import_id, "", StockMoveKind::Adjust, 0, 0, "",
                                                    undo.import_id)));
  for (const ImportBatch& batch : undo.batches) {
    // A batch with 45 units at version 2 goes to version 4 with a move of -45; one already sold
    // out moves up by one version and gets no stock move.
    const bool held = batch.qty_units > 0;
    // SQLite takes new bindings only on a statement that has been reset since its last run.
    batch_undo.reset();
    batch_undo.bind_all(now, std::int64_t{held ? 2 : 1}, batch.id.text());
    RV_ASSIGN(const int changed, batch_undo.run());
    // No row changed means that the batch is absent or already deleted, and the undo stops there.
    if (changed == 0) return std::unexpected(StorageError::not_found(std::string(kBatchesTable)));
    if (held) {
      RV_TRY(append_change_log_at(db, identity, now, kBatchesTable, batch.id, ChangeOp::Update,
                                  {{"qty_units", std::int64_t{0}}}));
      RV_TRY(move_insert.insert(identity, new_row_id(), now, 1,
                                stock_move_columns(batch.id, batch.medicine_id, StockMoveKind::Adjust,
                                                   -batch.qty_units, 0, kImportUndoneReason, undo.import_id)));
    }
    // The deletion is logged after the balance's change, the order that two separate writes would
    // leave.
    RV_TRY(append_change_log_at(db, identity, now, kBatchesTable, batch.id, ChangeOp::Delete, {}));
  }

  RV_ASSIGN(Stmt medicine_undo, db.prepare_uncached("UPDATE medicines SET deleted_at = ?1, updated_at = ?1, "
                                                    "version = version + 1 WHERE id = ?2 AND deleted_at IS NULL"));
  for (const RowId& medicine : undo.medicines) {
    medicine_undo.reset();
    medicine_undo.bind_all(now, medicine.text());
    RV_ASSIGN(const int changed, medicine_undo.run());
    if (changed == 0) return std::unexpected(StorageError::not_found(std::string(kMedicinesTable)));
    RV_TRY(append_change_log_at(db, identity, now, kMedicinesTable, medicine, ChangeOp::Delete, {}));
  }
  return update_row(db, kImportsTable, identity, undo.import_id, std::nullopt,
                    {{"undone_at", now}, {"undone_by", identity.created_by}});
}

}  // namespace rv::storage
