/*
 * Reads and writes a medicine's barcode column alone, the write going through the shared row
 * update.
 */
#include "storage/medicines/medicine_barcodes.hpp"

#include <optional>

#include "domain/try.hpp"
#include "storage/medicines/medicine_store.hpp"
#include "storage/rows.hpp"

namespace rv::storage {

StorageResult<std::string> medicine_barcode(Db& db, const RowId& id) {
  RV_ASSIGN(auto row, db.query_row("SELECT barcode FROM medicines WHERE id = ?1 AND deleted_at IS NULL", id.text()));
  if (!row) return std::unexpected(StorageError::not_found("medicine"));
  // A NULL barcode reads as empty; only a missing or deleted row is an error.
  return row->opt_text(0).value_or("");
}

StorageResult<void> set_medicine_barcode(Db& db, const InstallIdentity& identity, const RowId& id,
                                         std::string_view barcode) {
  // nullopt takes the place of an expected version, so none is checked.
  return update_row(db, kMedicinesTable, identity, id, std::nullopt, {{"barcode", barcode}});
}

}  // namespace rv::storage
