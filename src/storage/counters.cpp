#include "storage/counters.hpp"

#include <limits>

#include <fmt/core.h>

#include "domain/try.hpp"

namespace rv::storage {

StorageResult<std::uint32_t> next_counter(Db& db, std::string_view scope) {
  // One upsert reads and raises the number in a single step, so two documents can never
  // share a number.
  RV_ASSIGN(auto row, db.query_row("INSERT INTO counters(scope, value) VALUES (?1, 1) "
                                   "ON CONFLICT(scope) DO UPDATE SET value = value + 1 "
                                   "RETURNING value",
                                   scope));
  if (!row) return std::unexpected(StorageError(Db::no_row_error()));
  std::int64_t value = row->int64(0);
  // Finish the statement now: a RETURNING upsert applies its change as it steps to the end.
  RV_TRY(row->run());
  if (value < 0 || value > std::numeric_limits<std::uint32_t>::max()) {
    return std::unexpected(StorageError::integrity(fmt::format("counter {} overflow", scope)));
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace rv::storage
