#pragma once
// The medicine master's rows: the columns written for a medicine, its insert and switch, the
// look-ups that refuse a duplicate product or barcode, the pack-size lock, the one read of a
// Medicine with its stock and prices, and the full-text terms of the search.
//
// Every function runs on the caller's connection under the caller's database lock, and the
// writers inside the caller's transaction: none locks, begins, commits or audits.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/identity.hpp"
#include "storage/medicines/medicine.hpp"
#include "storage/rows.hpp"
#include "storage/sqlite.hpp"

namespace rv::storage {

inline constexpr std::string_view kMedicinesTable = "medicines";

// The columns written for a medicine. Never `active`: a new row takes the default 1. The
// matching keys are made again on every write.
Columns medicine_columns(const MedicineFields& fields);

// A new medicine (a new UUIDv7) from checked fields; import_id only when given.
StorageResult<RowId> insert_medicine(Db& db, const InstallIdentity& identity,
                                     const MedicineFields& fields,
                                     const std::optional<RowId>& import_id);

// A medicine's checked fields with the version the user saw (Conflict otherwise; NotFound
// "medicines" when it is gone).
StorageResult<void> update_medicine_fields(Db& db, const InstallIdentity& identity, const RowId& id,
                                           std::int64_t version, const MedicineFields& fields);

// The version-checked switch of `active`.
StorageResult<void> update_medicine_active(Db& db, const InstallIdentity& identity,
                                           const RowId& id, std::int64_t version, bool active);

// A live medicine, active or not, carrying exactly this barcode; `exclude` left out. Ask only
// with a non-empty barcode: an empty one matches every medicine without one.
StorageResult<std::optional<RowId>> find_medicine_by_barcode(Db& db, std::string_view barcode,
                                                             const std::optional<RowId>& exclude);

// A live, active medicine with the matching keys of this name and maker; `exclude` left out.
StorageResult<std::optional<RowId>> find_medicine_by_identity(Db& db, std::string_view name,
                                                              std::string_view manufacturer,
                                                              const std::optional<RowId>& exclude);

// What matching a file's item text needs of every active, live medicine: its id, matching
// keys and pack size, in no particular order.
struct MedicineIdentity {
  RowId id;
  std::string name_key;
  std::string manufacturer_key;
  std::int64_t pack_size = 1;
};
StorageResult<std::vector<MedicineIdentity>> list_medicine_identities(Db& db);

// Whether the medicine has any stock move at all (its pack size is fixed from then on).
StorageResult<bool> medicine_has_stock_moves(Db& db, const RowId& id);

// The live medicine, active or not; NotFound "medicine" otherwise. `today` ("%Y-%m-%d")
// picks the batch whose prices the medicine shows: among its live batches, one with stock
// expiring today or later, the earliest such expiry first and then the newest; when there is
// none, the newest live batch with or without stock.
StorageResult<Medicine> get_medicine(Db& db, const RowId& id, std::string_view today);

// The medicines whose row ids are in the JSON array ?2, in its order, as Medicine rows with ?1
// today; read with read_medicine_row (or collect_medicines).
std::string_view medicine_rows_in_list_order_sql();
// The stock of `m` (live batches with stock, expired ones included) and its nearest expiry,
// as SQL expressions over `medicines m`.
std::string_view medicine_stock_sql();
std::string_view medicine_nearest_expiry_sql();

// The current row of a statement that selects a Medicine's columns.
StorageResult<Medicine> read_medicine_row(const Stmt& stmt);
// Every row of such a statement; the first that cannot be read ends it with that error.
StorageResult<std::vector<Medicine>> collect_medicines(Stmt& stmt);

// The next full-text term of `rest`, consumed from its front: the next run of letters and
// digits (any script) lower-cased, in double quotes, with a prefix star ("\"dolo\"*").
// Everything else only separates, so quotes and FTS5 operators never reach a term. None when
// `allowed` is 0 (it goes down by one per term) or the text holds no further word.
std::optional<std::string> next_fts_term(std::string_view& rest, int& allowed);
// At most `max_terms` terms of the text joined by single spaces (FTS5 reads that as AND);
// empty when the text has no word.
std::string fts_match_expression(std::string_view text, int max_terms);

}  // namespace rv::storage
