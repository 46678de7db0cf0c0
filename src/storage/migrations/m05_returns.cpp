/*
 * Supplies the SQL of migration 5: returns against a bill with their lines, request and receipt
 * numbers on khata entries, a record of reminders, and prescription images. A return points to its
 * sale and its lines to the medicine and batch; sale_returns_sale is not unique, so one bill can
 * have several returns.
 */
#include "storage/migrations/migration_sql.hpp"

namespace rv::storage::migration_sql {

// A return's total is split between to_khata and refunded, and the parts must add up. For a total
// of 500 with 200 to khata, refunded must be 300 and refund_mode must name cash, upi or card; with
// all 500 to khata the mode may stay empty. The reason cannot be blank. restock is kept for each
// line, so one return can mix both choices.
std::string_view returns() {
  // Adding columns to khata does not fire its append-only triggers, but filling them in later with
  // UPDATE would be aborted, so older entries keep NULL there. SQLite cannot add a column with a
  // UNIQUE constraint, so a separate index enforces it, and it skips the NULLs. rx_images_request
  // is not unique: one request can hold several images.
  return R"sql(
CREATE TABLE sale_returns (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL,
  branch_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  created_by TEXT,
  updated_at INTEGER NOT NULL,
  version INTEGER NOT NULL DEFAULT 1,
  deleted_at INTEGER,
  request_id TEXT NOT NULL,
  return_no TEXT NOT NULL,
  fy TEXT NOT NULL,
  return_date TEXT NOT NULL,
  sale_id TEXT NOT NULL REFERENCES sales(id),
  credit_note INTEGER NOT NULL DEFAULT 0 CHECK (credit_note IN (0, 1)),
  reason TEXT NOT NULL CHECK (length(trim(reason)) > 0),
  gross INTEGER NOT NULL,
  discount INTEGER NOT NULL,
  taxable INTEGER NOT NULL,
  cgst INTEGER NOT NULL,
  sgst INTEGER NOT NULL,
  igst INTEGER NOT NULL,
  round_off INTEGER NOT NULL,
  total INTEGER NOT NULL CHECK (total >= 0),
  to_khata INTEGER NOT NULL DEFAULT 0 CHECK (to_khata >= 0),
  refunded INTEGER NOT NULL DEFAULT 0 CHECK (refunded >= 0),
  refund_mode TEXT NOT NULL DEFAULT '' CHECK (refund_mode IN ('','cash','upi','card')),
  CHECK (to_khata + refunded = total),
  CHECK (refunded = 0 OR refund_mode <> '')
) STRICT;
CREATE UNIQUE INDEX sale_returns_request ON sale_returns(request_id);
CREATE UNIQUE INDEX sale_returns_no ON sale_returns(return_no) WHERE deleted_at IS NULL;
CREATE INDEX sale_returns_sale ON sale_returns(sale_id);
CREATE INDEX sale_returns_date ON sale_returns(return_date);

CREATE TABLE sale_return_lines (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL,
  branch_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  created_by TEXT,
  updated_at INTEGER NOT NULL,
  version INTEGER NOT NULL DEFAULT 1,
  deleted_at INTEGER,
  return_id TEXT NOT NULL REFERENCES sale_returns(id),
  line_position INTEGER NOT NULL,
  medicine_id TEXT NOT NULL REFERENCES medicines(id),
  batch_id TEXT NOT NULL REFERENCES batches(id),
  name TEXT NOT NULL,
  batch_no TEXT NOT NULL,
  units INTEGER NOT NULL CHECK (units > 0),
  restock INTEGER NOT NULL CHECK (restock IN (0, 1)),
  gross INTEGER NOT NULL,
  discount INTEGER NOT NULL,
  taxable INTEGER NOT NULL,
  cgst INTEGER NOT NULL,
  sgst INTEGER NOT NULL,
  igst INTEGER NOT NULL,
  total INTEGER NOT NULL
) STRICT;
CREATE INDEX sale_return_lines_return ON sale_return_lines(return_id);

-- A khata payment carries the collect dialog's id, so a double click records one payment.
ALTER TABLE khata ADD COLUMN request_id TEXT;
ALTER TABLE khata ADD COLUMN receipt_no TEXT;
CREATE UNIQUE INDEX khata_request ON khata(request_id) WHERE request_id IS NOT NULL;

CREATE TABLE khata_reminders (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL,
  branch_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  created_by TEXT,
  updated_at INTEGER NOT NULL,
  version INTEGER NOT NULL DEFAULT 1,
  deleted_at INTEGER,
  customer_id TEXT NOT NULL REFERENCES customers(id),
  balance INTEGER NOT NULL
) STRICT;
CREATE INDEX khata_reminders_customer ON khata_reminders(customer_id, created_at);

-- Prescription photos are health records: they stay inside the encrypted file.
CREATE TABLE rx_images (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL,
  branch_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  created_by TEXT,
  updated_at INTEGER NOT NULL,
  version INTEGER NOT NULL DEFAULT 1,
  deleted_at INTEGER,
  request_id TEXT NOT NULL,
  mime TEXT NOT NULL CHECK (mime IN ('image/jpeg','image/png')),
  bytes BLOB NOT NULL
) STRICT;
CREATE INDEX rx_images_request ON rx_images(request_id);
)sql";
}

}  // namespace rv::storage::migration_sql
