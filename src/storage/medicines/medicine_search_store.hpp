#pragma once
// The medicine search's statements: which medicines match, in what order, and which of them
// make the page; then the page's rows. The search (app/medicines/medicine_search) decides the
// conditions and the order; this finds the row ids they give and reads the rows.
//
// With text, one or two typed letters match much of the master, so no statement reads
// every match's row: the full-text index gives the matches and their rank, an index of the
// master which of them qualify, and only the rows that the page reaches are read.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "storage/medicines/medicine.hpp"
#include "storage/rows.hpp"
#include "storage/sqlite.hpp"

namespace rv::storage {

// A search with text as medicine_search builds it: `conditions` on `m` with the parameters
// they use (?1 today, ?2 the text as typed, then those of the filters).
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

// Barcode or SKU equal to the text as typed (?2); empty codes never match. The partial
// indexes' conditions are repeated so that both serve.
inline constexpr std::string_view kExactHitSql =
    "SELECT rowid FROM medicines WHERE barcode = ?2 AND barcode <> '' AND deleted_at IS NULL "
    "UNION ALL SELECT rowid FROM medicines WHERE sku = ?2 AND sku <> '' AND deleted_at IS NULL";

// Some batch of the medicine with this id (an SQL expression) has stock: one seek in the
// partial index batches_fefo, where the sum would walk every batch.
std::string in_stock_of(std::string_view medicine_id);

// Binds the parameters the statement uses (a statement may use fewer than there are).
void bind_search_params(Stmt& stmt, const std::vector<SqlValue>& params);

// Order: code hit, name-key prefix, active, in stock, full-text rank (none first), name
// ignoring case, row id.
StorageResult<RowIdPage> find_text_page(Db& db, const TextQuery& query);

// One sort key of a list without text: an expression over `m` and how it orders.
struct ListSortKey {
  std::string expression;
  std::string_view direction;  // " DESC", " COLLATE NOCASE" or ""
};

// A search without text: `conditions` on `m` with their parameters (?1 today first), the
// sort keys, and whether it is the plain list (no stock filter) that walks medicines_list.
struct ListQuery {
  std::string conditions;
  std::vector<SqlValue> params;
  std::vector<ListSortKey> keys;
  bool plain = false;
  std::int64_t limit = 1;
  std::int64_t offset = 0;
};

// The plain list walks medicines_list in name order and counts from it; a filtered one
// gathers its matches once with their sort keys, counts them, and only the page's row ids
// leave the statement. A page past the end still answers the total.
StorageResult<RowIdPage> find_list_page(Db& db, const ListQuery& query);

// The medicines with these row ids, in this order, with their stock and prices as of `today`;
// the computed columns are worked out for these rows only.
StorageResult<std::vector<Medicine>> read_medicines_in_order(Db& db, std::string_view today,
                                                             const std::vector<std::int64_t>& rowids);

}  // namespace rv::storage
