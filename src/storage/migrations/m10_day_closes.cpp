/*
 * Supplies the SQL for the table of daily cash closes, which stores the day's totals beside the
 * cash counted, so a closed day keeps its figures when other records change later.
 */
#include "storage/migrations/migration_sql.hpp"

namespace rv::storage::migration_sql {

std::string_view day_closes() {
  // With counted_cash 5000, kept_cash may be 0 to 5000, and 5001 is refused. The schema does not
  // check variance against the expected and counted cash, so the writer has to supply matching
  // figures. A deleted row no longer blocks its date.
  return R"sql(
-- One row per shop day; closing again updates it and the audit log keeps earlier figures.
CREATE TABLE day_closes (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL,
  branch_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  created_by TEXT,
  updated_at INTEGER NOT NULL,
  version INTEGER NOT NULL DEFAULT 1,
  deleted_at INTEGER,
  close_date TEXT NOT NULL,
  opening_cash INTEGER NOT NULL CHECK (opening_cash >= 0),
  bills INTEGER NOT NULL,
  sales_total INTEGER NOT NULL,
  cash INTEGER NOT NULL,
  upi INTEGER NOT NULL,
  card INTEGER NOT NULL,
  credit_given INTEGER NOT NULL,
  collected INTEGER NOT NULL,
  collected_cash INTEGER NOT NULL,
  refunded INTEGER NOT NULL,
  refunded_cash INTEGER NOT NULL,
  paid_out_cash INTEGER NOT NULL,
  expected_cash INTEGER NOT NULL,
  counted_cash INTEGER NOT NULL CHECK (counted_cash >= 0),
  variance INTEGER NOT NULL,
  kept_cash INTEGER NOT NULL CHECK (kept_cash >= 0 AND kept_cash <= counted_cash),
  note TEXT NOT NULL DEFAULT '',
  closed_by TEXT NOT NULL REFERENCES users(id),
  closed_at INTEGER NOT NULL,
  reclosed INTEGER NOT NULL DEFAULT 0 CHECK (reclosed IN (0,1))
) STRICT;
CREATE UNIQUE INDEX day_closes_date ON day_closes(close_date) WHERE deleted_at IS NULL;
)sql";
}

}  // namespace rv::storage::migration_sql
