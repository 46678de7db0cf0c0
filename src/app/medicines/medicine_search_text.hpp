#pragma once
// The medicine search with text: which medicines match, in what order, and which of them
// make the page. One or two typed letters match much of the master, so no statement reads
// every match's row: the full-text index gives the matches and their rank, an index of the
// master which of them qualify, and only the rows that the page reaches are read.
#include <cstdint>
#include <string>
#include <vector>

#include "storage/rows.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

// A search with text as medicine_search builds it: `conditions` on `m` with the parameters
// they use (?1 today, ?2 the text as typed, then those of the filters).
struct TextQuery {
  std::string conditions;
  std::vector<storage::SqlValue> params;
  std::string terms;       // the full-text expression of the text's words; empty: none
  std::string name_key;    // of the text
  bool live_only = false;  // the conditions ask only that the medicine is not deleted
  std::int64_t limit = 1;
  std::int64_t offset = 0;
};

struct RowIdPage {
  std::vector<std::int64_t> rowids;  // the page, in order
  std::int64_t total = 0;            // every match
};

// Barcode or SKU equal to the text as typed (?2); empty codes never match. The partial
// indexes' conditions are repeated so that both serve.
inline constexpr std::string_view kExactHitSql =
    "SELECT rowid FROM medicines WHERE barcode = ?2 AND barcode <> '' AND deleted_at IS NULL "
    "UNION ALL SELECT rowid FROM medicines WHERE sku = ?2 AND sku <> '' AND deleted_at IS NULL";

// Some batch of the medicine with this id (an SQL expression) has stock: one seek in the
// partial index batches_fefo, where the sum would walk every batch.
std::string in_stock_of(std::string_view medicine_id);

// Binds the parameters the statement uses (a statement may use fewer than there are).
void bind_params(storage::Stmt& stmt, const std::vector<storage::SqlValue>& params);

// Order: code hit, name-key prefix, active, in stock, full-text rank (none first), name
// ignoring case, row id.
storage::StorageResult<RowIdPage> find_text_page(storage::Db& db, const TextQuery& query);

}  // namespace rv::app
