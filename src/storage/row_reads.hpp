#pragma once
// Reading result rows into records: ids from their stored text, and the walk over a
// statement's rows with a record's mapper, where the first row that does not read fails the
// whole read.
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "domain/try.hpp"
#include "storage/identity.hpp"
#include "storage/rows.hpp"
#include "storage/sqlite.hpp"

namespace rv::storage {

// The column's text as an id; a text that is no UUID fails as a conversion of that column.
inline StorageResult<RowId> column_row_id(const Stmt& stmt, int col) {
  auto id = parse_row_id(stmt.text(col));
  if (!id) return std::unexpected(column_conversion_error(col, domain::DomainError::invalid_id()));
  return *id;
}
// The same, with NULL as none.
inline StorageResult<std::optional<RowId>> column_opt_row_id(const Stmt& stmt, int col) {
  if (stmt.is_null(col)) return std::optional<RowId>{};
  RV_ASSIGN(RowId id, column_row_id(stmt, col));
  return std::optional<RowId>{id};
}

// The next row through `map(const Stmt&) -> StorageResult<T>`, or none at the end.
template <class Map>
auto next_row(Stmt& stmt, Map&& map)
    -> StorageResult<std::optional<typename std::invoke_result_t<Map, const Stmt&>::value_type>> {
  using T = typename std::invoke_result_t<Map, const Stmt&>::value_type;
  RV_ASSIGN(bool has_row, stmt.step());
  if (!has_row) return std::optional<T>{};
  RV_ASSIGN(T value, map(std::as_const(stmt)));
  return std::optional<T>{std::move(value)};
}

// collect_rows, the walk over every row, is in storage/rows.hpp.

}  // namespace rv::storage
