#pragma once
// The read side of stock-list imports and what the undo needs: the import records, the
// batches and medicines an import created, the medicines whose imported stock moved since, and
// the documents still open on them. The import's and the undo's writes of many rows are in
// stock_import_store.hpp.
//
// Every function runs on the caller's connection under the caller's database lock.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/money.hpp"
#include "storage/identity.hpp"
#include "storage/sqlite.hpp"

namespace rv::storage {

inline constexpr std::string_view kImportsTable = "imports";

// One imports row with its creator's display name.
struct ImportRecord {
  RowId id;
  std::int64_t at = 0;
  std::optional<std::string> by_name;  // none when the user row is missing
  std::string file_name;
  std::string source;
  std::int64_t rows = 0;
  std::int64_t new_medicines = 0;
  std::int64_t batches = 0;
  std::int64_t units = 0;
  std::optional<std::int64_t> undone_at;
};

// What a commit stores in the imports row.
struct NewImport {
  std::string file_name;
  std::string file_sha256;
  std::string source;
  std::int64_t rows = 0;
  std::int64_t new_medicines = 0;
  std::int64_t batches = 0;
  std::int64_t units = 0;
};
StorageResult<void> insert_import(Db& db, const InstallIdentity& identity, const RowId& id,
                                  const NewImport& import);

// Live imports, undone ones included, newest first.
StorageResult<std::vector<ImportRecord>> list_imports(Db& db, std::int64_t limit);
// The live import, or none.
StorageResult<std::optional<ImportRecord>> get_import(Db& db, const RowId& id);
// The latest live import of this file that still stands, or none.
StorageResult<std::optional<ImportRecord>> find_import_by_sha256(Db& db, std::string_view sha256);

// What makes a batch the same batch: its medicine, its batch number in upper case and its MRP.
struct BatchIdentity {
  RowId medicine_id;
  std::string batch_no;
  domain::Paise mrp = 0;
};
// Every live batch's identity, empty ones too.
StorageResult<std::vector<BatchIdentity>> list_batch_identities(Db& db);

// The barcodes of live medicines, switched-off ones too (they are unique among those).
StorageResult<std::vector<std::string>> list_live_barcodes(Db& db);

// The seq of the newest change-log row (0 when none): with stock_identities_changed_since, tells
// whether a plan made on an earlier snapshot still holds.
StorageResult<std::int64_t> last_change_seq(Db& db);
// Whether a change logged after `seq` touched what a stock import matches against: any
// medicine, or a batch in any way but its balance alone (a sale's or a count's).
StorageResult<bool> stock_identities_changed_since(Db& db, std::int64_t seq);

// Whether a change logged after `seq` could alter what an undo of the import checks or takes
// out: the imports row, a medicine or batch of the import, a batch of one of its medicines, or
// any purchase order or stock count (a sale on one of its batches logs that batch's balance).
StorageResult<bool> import_undo_changed_since(Db& db, const RowId& import_id, std::int64_t seq);

// A live batch that the import created, with its balance.
struct ImportBatch {
  RowId id;
  std::int64_t qty_units = 0;
  std::string medicine_id;  // as stored
};
StorageResult<std::vector<ImportBatch>> list_import_batches(Db& db, const RowId& import_id);
// The live medicines the import created that hold no live batch but the import's own.
StorageResult<std::vector<RowId>> list_import_medicines_without_batches(Db& db,
                                                                      const RowId& import_id);

// Names (by name, at most `limit`) of the medicines whose imported batches carry a stock move
// that is not the import's own; a move without a reference counts as foreign.
StorageResult<std::vector<std::string>> moved_import_medicine_names(Db& db, const RowId& import_id,
                                                                    std::int64_t limit);
// Names (by name, at most `limit`) of the medicines an undo would remove (as
// list_import_medicines_without_batches) that a live line of an open or partly received
// purchase order still names.
StorageResult<std::vector<std::string>> ordered_import_medicine_names(Db& db,
                                                                      const RowId& import_id,
                                                                      std::int64_t limit);
// "Name batch" texts (by name, at most `limit`) of the import's live batches that a live line
// of an open stock count holds.
StorageResult<std::vector<std::string>> counted_import_batch_names(Db& db, const RowId& import_id,
                                                                   std::int64_t limit);

// At most the first n texts.
std::vector<std::string> copy_first_names(const std::vector<std::string>& names, std::size_t n);

}  // namespace rv::storage
