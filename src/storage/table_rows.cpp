/*
 * Builds a row count and a rowid-ordered walk by placing names into the SQL text, since SQLite
 * cannot bind identifiers as parameters.
 */
#include "storage/table_rows.hpp"

#include <string>

#include <fmt/format.h>

namespace rv::storage {

StorageResult<std::int64_t> count_table_rows(Db& db, std::string_view table) {
  return db.query_int(fmt::format("SELECT count(*) FROM {}", table));
}

StorageResult<Stmt> prepare_table_walk(Db& db, std::string_view table, const std::vector<std::string_view>& columns) {
  std::string quoted;
  // At least one column is needed; an empty list would leave the SELECT without a result.
  for (std::string_view column : columns) {
    if (!quoted.empty()) quoted += ", ";
    quoted += fmt::format("\"{}\"", column);
  }
  return db.prepare_uncached(fmt::format("SELECT {} FROM {} ORDER BY rowid", quoted, table));
}

}  // namespace rv::storage
