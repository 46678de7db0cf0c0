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

// Every row of a bound statement through `map`; the first failure drops what was read.
template <class Map>
auto collect_rows(Stmt& stmt, Map&& map)
    -> StorageResult<std::vector<typename std::invoke_result_t<Map, const Stmt&>::value_type>> {
  using T = typename std::invoke_result_t<Map, const Stmt&>::value_type;
  std::vector<T> rows;
  for (;;) {
    RV_ASSIGN(std::optional<T> row, next_row(stmt, map));
    if (!row) return rows;
    rows.push_back(std::move(*row));
  }
}

}  // namespace rv::storage
