#pragma once
// The stock-list import's writes of many rows: the commit's new medicines and batches with their
// opening moves, and the undo's. Each statement is prepared once for the whole import, and
// every row is written with the values, version and change-log rows that the row writers
// (insert_medicine, insert_batch, apply_stock_move, soft_delete) give it, so that only the
// time differs: a batch that comes in with its opening stock is written in one insert, at
// version 2 with the insert's and the balance's change-log rows; an undone batch in one update.
//
// Every function runs on the caller's connection under the caller's database lock, inside the
// caller's transaction; none begins, commits or audits.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "storage/identity.hpp"
#include "storage/imports/import_records.hpp"
#include "storage/medicines/medicine.hpp"
#include "storage/medicines/stock_ledger.hpp"
#include "storage/sqlite.hpp"

namespace rv::storage {

// One medicine of the import: one already on the list, or the fields of a new one.
struct ImportedMedicine {
  std::optional<RowId> existing;
  MedicineFields fields;  // written only for a new one
};

// One batch of the import with its opening stock (above 0), of the medicine at `medicine` in
// the import's medicines.
struct ImportedBatch {
  std::size_t medicine = 0;
  NewBatch batch;
  std::int64_t units = 0;
};

// The imports row, the new medicines and each batch with its "opening" move referring to the
// import; every row carries the import's id.
StorageResult<void> write_stock_import(Db& db, const InstallIdentity& identity, const RowId& import_id,
                                       const NewImport& import, std::span<const ImportedMedicine> medicines,
                                       std::span<const ImportedBatch> batches);

// The undo's writes: each batch's balance taken out ("adjust", "Import undone", referring to
// the import) and the batch soft-deleted, the medicines soft-deleted, the imports row marked
// undone at `now` by the identity's user.
struct UndoImport {
  std::vector<ImportBatch> batches;
  RowId import_id;
  std::vector<RowId> medicines;
};
StorageResult<void> undo_stock_import(Db& db, const InstallIdentity& identity,
                                      const UndoImport& undo, std::int64_t now);

}  // namespace rv::storage
