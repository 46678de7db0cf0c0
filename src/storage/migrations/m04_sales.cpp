/*
 * Supplies the SQL of migration 4: customers, prescribers, bills with their lines and payments,
 * the khata ledger and held drafts. A bill is one sales row with its sale_lines and sale_payments
 * pointing to it; the lines also refer to the medicines and batches of migration 2. Customer,
 * prescriber and medicine details are stored on the bill as text beside the ids, so a later change
 * to those records does not alter a bill already written. The CHECKs guard single rows, while
 * agreement between rows, such as line totals against the bill's total, is left to the code that
 * writes them.
 */
#include "storage/migrations/migration_sql.hpp"

namespace rv::storage::migration_sql {

// On sales, paid and credit must add up to grand_total and neither may be negative: a total of
// 10000 passes as 6000 paid and 4000 credit, but not as 6000 and 3000. A change to one of the
// three therefore has to adjust another in the same UPDATE. request_id is unique across all rows,
// soft-deleted ones included, so a repeated request cannot insert a second bill. bill_no is unique
// among rows without deleted_at; cancelling through status leaves deleted_at alone, so a cancelled
// bill keeps its number.
std::string_view sales() {
  // returned_units stays between 0 and units: on a line of 10 with 4 returned, 6 more are
  // accepted, while 7 more would make 11 and fail. A line's rate cannot exceed its mrp, and
  // discount_bp runs from 0 to 10000. Khata amounts may have either sign but not be zero; since
  // triggers abort updates and deletes, even a soft delete is impossible and a correction is a
  // further entry. Customer phone numbers are indexed but not unique, while live prescriber names
  // are unique regardless of ASCII case. customers_name serves comparisons and sorting that also
  // use NOCASE.
  return R"sql(
CREATE TABLE customers (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL,
  branch_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  created_by TEXT,
  updated_at INTEGER NOT NULL,
  version INTEGER NOT NULL DEFAULT 1,
  deleted_at INTEGER,
  name TEXT NOT NULL CHECK (length(trim(name)) > 0),
  phone TEXT NOT NULL DEFAULT '',
  address TEXT NOT NULL DEFAULT '',
  gstin TEXT NOT NULL DEFAULT '',
  state_code TEXT NOT NULL DEFAULT '',
  credit_limit INTEGER NOT NULL DEFAULT 0 CHECK (credit_limit >= 0),
  notes TEXT NOT NULL DEFAULT '',
  active INTEGER NOT NULL DEFAULT 1
) STRICT;
CREATE INDEX customers_phone ON customers(phone) WHERE phone <> '';
CREATE INDEX customers_name ON customers(name COLLATE NOCASE);

CREATE TABLE prescribers (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL,
  branch_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  created_by TEXT,
  updated_at INTEGER NOT NULL,
  version INTEGER NOT NULL DEFAULT 1,
  deleted_at INTEGER,
  name TEXT NOT NULL CHECK (length(trim(name)) > 0),
  reg_no TEXT NOT NULL DEFAULT '',
  clinic TEXT NOT NULL DEFAULT '',
  phone TEXT NOT NULL DEFAULT '',
  active INTEGER NOT NULL DEFAULT 1
) STRICT;
CREATE UNIQUE INDEX prescribers_name ON prescribers(lower(name)) WHERE deleted_at IS NULL;

CREATE TABLE sales (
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
  bill_no TEXT NOT NULL,
  fy TEXT NOT NULL,
  bill_date TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'posted' CHECK (status IN ('posted','cancelled')),
  customer_id TEXT REFERENCES customers(id),
  customer_name TEXT NOT NULL DEFAULT '',
  customer_phone TEXT NOT NULL DEFAULT '',
  customer_address TEXT NOT NULL DEFAULT '',
  customer_gstin TEXT NOT NULL DEFAULT '',
  customer_state TEXT NOT NULL DEFAULT '',
  patient_name TEXT NOT NULL DEFAULT '',
  patient_address TEXT NOT NULL DEFAULT '',
  prescriber_id TEXT REFERENCES prescribers(id),
  prescriber_name TEXT NOT NULL DEFAULT '',
  prescriber_reg TEXT NOT NULL DEFAULT '',
  rx_note TEXT NOT NULL DEFAULT '',
  supply TEXT NOT NULL CHECK (supply IN ('intra','inter','no_tax')),
  gross INTEGER NOT NULL,
  discount INTEGER NOT NULL,
  taxable INTEGER NOT NULL,
  cgst INTEGER NOT NULL,
  sgst INTEGER NOT NULL,
  igst INTEGER NOT NULL,
  round_off INTEGER NOT NULL,
  grand_total INTEGER NOT NULL CHECK (grand_total >= 0),
  paid INTEGER NOT NULL CHECK (paid >= 0),
  credit INTEGER NOT NULL DEFAULT 0 CHECK (credit >= 0),
  pharmacist_name TEXT NOT NULL DEFAULT '',
  pharmacist_reg TEXT NOT NULL DEFAULT '',
  schedule_reason TEXT NOT NULL DEFAULT '',
  cancel_reason TEXT NOT NULL DEFAULT '',
  cancelled_at INTEGER,
  cancelled_by TEXT,
  CHECK (paid + credit = grand_total)
) STRICT;
CREATE UNIQUE INDEX sales_request ON sales(request_id);
CREATE UNIQUE INDEX sales_bill_no ON sales(bill_no) WHERE deleted_at IS NULL;
CREATE INDEX sales_date ON sales(bill_date);
CREATE INDEX sales_customer ON sales(customer_id) WHERE customer_id IS NOT NULL;

CREATE TABLE sale_lines (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL,
  branch_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  created_by TEXT,
  updated_at INTEGER NOT NULL,
  version INTEGER NOT NULL DEFAULT 1,
  deleted_at INTEGER,
  sale_id TEXT NOT NULL REFERENCES sales(id),
  position INTEGER NOT NULL,
  medicine_id TEXT NOT NULL REFERENCES medicines(id),
  batch_id TEXT NOT NULL REFERENCES batches(id),
  name TEXT NOT NULL,
  manufacturer TEXT NOT NULL DEFAULT '',
  hsn TEXT NOT NULL DEFAULT '',
  schedule TEXT NOT NULL DEFAULT '' CHECK (schedule IN ('','H','H1','X')),
  pack_size INTEGER NOT NULL CHECK (pack_size >= 1),
  pack_unit TEXT NOT NULL DEFAULT '',
  loose_unit TEXT NOT NULL DEFAULT '',
  batch_no TEXT NOT NULL,
  expiry TEXT NOT NULL,
  units INTEGER NOT NULL CHECK (units > 0),
  mrp INTEGER NOT NULL,
  rate INTEGER NOT NULL CHECK (rate <= mrp),
  cost INTEGER,
  discount_bp INTEGER NOT NULL DEFAULT 0 CHECK (discount_bp BETWEEN 0 AND 10000),
  gst_bp INTEGER NOT NULL,
  gross INTEGER NOT NULL,
  discount INTEGER NOT NULL,
  taxable INTEGER NOT NULL,
  cgst INTEGER NOT NULL,
  sgst INTEGER NOT NULL,
  igst INTEGER NOT NULL,
  total INTEGER NOT NULL,
  returned_units INTEGER NOT NULL DEFAULT 0 CHECK (returned_units BETWEEN 0 AND units)
) STRICT;
CREATE INDEX sale_lines_sale ON sale_lines(sale_id, position);
CREATE INDEX sale_lines_medicine ON sale_lines(medicine_id);

CREATE TABLE sale_payments (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL,
  branch_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  created_by TEXT,
  updated_at INTEGER NOT NULL,
  version INTEGER NOT NULL DEFAULT 1,
  deleted_at INTEGER,
  sale_id TEXT NOT NULL REFERENCES sales(id),
  mode TEXT NOT NULL CHECK (mode IN ('cash','upi','card','credit')),
  amount INTEGER NOT NULL CHECK (amount > 0),
  reference TEXT NOT NULL DEFAULT ''
) STRICT;
CREATE INDEX sale_payments_sale ON sale_payments(sale_id);

CREATE TABLE khata (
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
  entry_date TEXT NOT NULL,
  kind TEXT NOT NULL CHECK (kind IN ('opening','sale','payment','return','cancel','adjust')),
  amount INTEGER NOT NULL CHECK (amount <> 0),
  mode TEXT NOT NULL DEFAULT '' CHECK (mode IN ('','cash','upi','card')),
  note TEXT NOT NULL DEFAULT '',
  ref_entity TEXT,
  ref_id TEXT
) STRICT;
CREATE INDEX khata_customer ON khata(customer_id, created_at);
CREATE INDEX khata_date ON khata(entry_date);
CREATE TRIGGER khata_no_update BEFORE UPDATE ON khata
BEGIN
  SELECT RAISE(ABORT, 'khata is append-only');
END;
CREATE TRIGGER khata_no_delete BEFORE DELETE ON khata
BEGIN
  SELECT RAISE(ABORT, 'khata is append-only');
END;

-- Held bills are working state, not business records: no scale-ready columns, and they
-- are deleted outright once the bill is saved or dropped.
CREATE TABLE bill_drafts (
  id TEXT PRIMARY KEY,
  request_id TEXT NOT NULL UNIQUE,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  created_by TEXT,
  label TEXT NOT NULL DEFAULT '',
  lines INTEGER NOT NULL DEFAULT 0,
  payload TEXT NOT NULL
) STRICT;
)sql";
}

}  // namespace rv::storage::migration_sql
