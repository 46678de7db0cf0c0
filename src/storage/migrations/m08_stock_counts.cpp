/*
 * Supplies the SQL for stock counts: a header with its scope and status, and a line for each
 * counted batch holding the expected and the counted units. A line is open while posted_delta is
 * null, and partial indexes keep the live lines unique and make the open ones quick to find.
 */
#include "storage/migrations/migration_sql.hpp"

namespace rv::storage::migration_sql {

std::string_view stock_counts() {
  // A batch has at most one live line in a count; setting deleted_at frees it to be counted again.
  // With 40 expected and 37 counted the difference is -3, so if 5 units sell meanwhile, stock goes
  // from 40 to 35 and posting brings it to 32. A posted_delta of 0 is not null, so that line
  // leaves the open-batch index too.
  return R"sql(
CREATE TABLE stock_counts (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL,
  branch_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  created_by TEXT,
  updated_at INTEGER NOT NULL,
  version INTEGER NOT NULL DEFAULT 1,
  deleted_at INTEGER,
  count_no TEXT NOT NULL,
  fy TEXT NOT NULL,
  title TEXT NOT NULL CHECK (length(trim(title)) > 0),
  scope TEXT NOT NULL CHECK (scope IN ('all','rack','manual')),
  rack TEXT NOT NULL DEFAULT '',
  status TEXT NOT NULL DEFAULT 'open' CHECK (status IN ('open','posted','cancelled')),
  posted_at INTEGER,
  posted_by TEXT,
  note TEXT NOT NULL DEFAULT ''
) STRICT;
CREATE UNIQUE INDEX stock_counts_no ON stock_counts(count_no);
CREATE INDEX stock_counts_status ON stock_counts(status, created_at);

-- Each line keeps what the system held when it was counted, so posting moves stock by the
-- difference and the shop can keep selling while it counts.
CREATE TABLE stock_count_lines (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL,
  branch_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  created_by TEXT,
  updated_at INTEGER NOT NULL,
  version INTEGER NOT NULL DEFAULT 1,
  deleted_at INTEGER,
  count_id TEXT NOT NULL REFERENCES stock_counts(id),
  batch_id TEXT NOT NULL REFERENCES batches(id),
  medicine_id TEXT NOT NULL REFERENCES medicines(id),
  expected_units INTEGER NOT NULL CHECK (expected_units >= 0),
  counted_units INTEGER NOT NULL CHECK (counted_units >= 0),
  counted_at INTEGER NOT NULL,
  counted_by TEXT,
  posted_delta INTEGER
) STRICT;
CREATE UNIQUE INDEX stock_count_lines_batch ON stock_count_lines(count_id, batch_id)
  WHERE deleted_at IS NULL;
CREATE INDEX stock_count_lines_open_batch ON stock_count_lines(batch_id)
  WHERE deleted_at IS NULL AND posted_delta IS NULL;
)sql";
}

}  // namespace rv::storage::migration_sql
