#pragma once
// Whether a bill was saved under a bill request: held bills and prescription photos ask it.
#include <optional>

#include "domain/try.hpp"
#include "storage/identity.hpp"
#include "storage/row_reads.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

// The bill saved under the request, of any status. The caller holds the database lock.
inline storage::StorageResult<std::optional<storage::RowId>> saved_bill_of(
    storage::Db& db, const storage::RowId& request) {
  RV_ASSIGN(auto row, db.query_row("SELECT id FROM sales WHERE request_id = ?1", request.text()));
  if (!row) return std::optional<storage::RowId>{};
  RV_ASSIGN(storage::RowId id, storage::column_row_id(*row, 0));
  return std::optional<storage::RowId>{id};
}

}  // namespace rv::app
