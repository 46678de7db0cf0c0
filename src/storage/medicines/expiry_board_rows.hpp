#pragma once
// The rows of the expiry and returns board: batches with stock by expiry, debit notes waiting
// for or lately given their credit, and recent write-offs. The caller holds a connection.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/money.hpp"
#include "storage/identity.hpp"
#include "storage/sqlite.hpp"

namespace rv::storage {

// A live batch with stock, with the supplier of the last posted bill it came in on.
struct ExpiryBatchRow {
  RowId id;
  RowId medicine_id;
  std::string name;
  std::string pack_label;
  std::int64_t pack_size = 1;
  std::string batch_no;
  std::string expiry;
  std::int64_t qty_units = 0;
  domain::Paise mrp = 0;
  std::optional<domain::Paise> cost;
  std::string barcode;
  std::string rack;
  std::optional<RowId> supplier_id;
  std::optional<std::string> supplier_name;
};

struct DebitNoteCardRow {
  RowId id;
  std::int64_t version = 0;
  std::string dn_no;
  std::string return_date;
  RowId supplier_id;
  std::string supplier_name;
  std::string reason;
  domain::Paise total = 0;
  std::int64_t lines = 0;
  std::optional<std::int64_t> credit_at;
  std::optional<std::string> credit_ref;
};

struct BoardWriteOffRow {
  RowId id;
  RowId batch_id;
  std::string name;
  std::string batch_no;
  std::string expiry;
  std::int64_t pack_size = 1;
  std::int64_t units = 0;  // written off, positive
  domain::Paise mrp = 0;
  std::optional<domain::Paise> cost;
  std::string reason;
  std::int64_t created_at = 0;
  std::optional<std::string> by_name;
};

// Batches expired before `today`, the latest expired first (so a cap keeps those), at most `limit`.
StorageResult<std::vector<ExpiryBatchRow>> read_expired_batches(Db& db, std::string_view today,
                                                                std::string_view horizon, std::int64_t limit);
// Batches expiring from `today` to `horizon` (dates), soonest first, then by name.
StorageResult<std::vector<ExpiryBatchRow>> read_expiring_batches(Db& db, std::string_view today,
                                                                 std::string_view horizon, std::int64_t limit);
// Debit notes not yet credited, or credited at or after `since` (ms), newest first.
StorageResult<std::vector<DebitNoteCardRow>> read_board_debit_notes(Db& db, std::int64_t since, std::int64_t limit);
// Write-offs made at or after `since` (ms), newest first.
StorageResult<std::vector<BoardWriteOffRow>> read_board_write_offs(Db& db, std::int64_t since, std::int64_t limit);

}  // namespace rv::storage
