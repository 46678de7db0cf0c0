#pragma once
// The medicine search with text, for the search's store (medicine_search_store): which
// medicines the text finds and the conditions pass, and the row ids of one page of them in
// the search's order. Also the pieces both the text and the list statements use.
//
// With text, one or two typed letters match much of the master, so no statement reads
// every match's row: the full-text index gives the matches and their rank, an index of the
// master which of them qualify, and only the rows that the page reaches are read.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "storage/rows.hpp"
#include "storage/sqlite.hpp"

namespace rv::storage {

// A search with text: `conditions` on `m` with the parameters they use (?1 today, ?2 the text
// as typed, then those of the filters).
struct TextQuery {
  std::string conditions;
  std::vector<SqlValue> params;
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

// Some batch of the medicine with this id (an SQL expression) has stock: one seek in the
// partial index batches_fefo, where the sum would walk every batch.
inline std::string in_stock_of(std::string_view medicine_id) {
  return fmt::format(
      "EXISTS (SELECT 1 FROM batches b WHERE b.medicine_id = {} AND b.qty_units > 0 AND b.deleted_at IS NULL)",
      medicine_id);
}

// Binds the parameters the statement uses (a statement may use fewer than there are).
inline void bind_search_params(Stmt& stmt, const std::vector<SqlValue>& params) {
  const int used = sqlite3_bind_parameter_count(stmt.raw());
  for (int i = 0; i < used && i < static_cast<int>(params.size()); ++i) {
    bind_value(stmt, i + 1, params[static_cast<std::size_t>(i)]);
  }
}

// Order: code hit, name-key prefix, active, in stock, full-text rank (none first), name
// ignoring case, row id.
StorageResult<RowIdPage> find_text_page(Db& db, const TextQuery& query);

}  // namespace rv::storage
