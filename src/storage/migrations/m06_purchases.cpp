/*
 * Supplies the SQL that creates suppliers, purchase bills with their lines, and the ledger of
 * amounts between the shop and each supplier. References run from bill lines to their bill and
 * from bills and ledger entries to their supplier; bill lines also point at medicines and batches,
 * which must be present when lines are written under foreign key enforcement. A bill can change
 * status, while the ledger accepts inserts alone, so a wrong amount is put right by a further
 * entry. Unique request and number indexes make the database itself refuse a second copy of a
 * bill.
 */
#include "storage/migrations/migration_sql.hpp"

namespace rv::storage::migration_sql {

// Returns a view of a string literal, which lives as long as the program, so callers may keep it
// and no text is copied. The tables are STRICT: SQLite refuses the text 'ten' in an INTEGER column
// instead of storing it. Supplier name, gstin and state are repeated on the bill, and the
// medicine's name, pack size, batch number and expiry on the line, so a later edit of the supplier
// or medicine leaves a stored bill as it was.
std::string_view purchases() {
  // The invoice index compares upper-cased numbers, so 'inv-7' and 'INV-7' from one supplier
  // clash, while two suppliers may share a number. A line may be all free goods: qty 0 with free
  // 10 passes, 0 with 0 fails. With units 30, returned_units may reach 30 but not 31. The ledger
  // triggers abort even an UPDATE that sets only deleted_at or version. A ledger amount is never
  // zero, and a payment of 500 is stored as -500 with a mode. Ledger rows without a request_id
  // stay out of its unique index.
  return R"sql(
CREATE TABLE suppliers (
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
  contact_person TEXT NOT NULL DEFAULT '',
  phone TEXT NOT NULL DEFAULT '',
  email TEXT NOT NULL DEFAULT '',
  address TEXT NOT NULL DEFAULT '',
  gstin TEXT NOT NULL DEFAULT '',
  state_code TEXT NOT NULL DEFAULT '',
  dl_no TEXT NOT NULL DEFAULT '',
  credit_days INTEGER NOT NULL DEFAULT 0 CHECK (credit_days BETWEEN 0 AND 365),
  notes TEXT NOT NULL DEFAULT '',
  active INTEGER NOT NULL DEFAULT 1
) STRICT;
CREATE INDEX suppliers_name ON suppliers(name COLLATE NOCASE);

CREATE TABLE purchases (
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
  grn_no TEXT NOT NULL,
  fy TEXT NOT NULL,
  received_date TEXT NOT NULL,
  supplier_id TEXT NOT NULL REFERENCES suppliers(id),
  supplier_name TEXT NOT NULL,
  supplier_gstin TEXT NOT NULL DEFAULT '',
  supplier_state TEXT NOT NULL DEFAULT '',
  invoice_no TEXT NOT NULL CHECK (length(trim(invoice_no)) > 0),
  invoice_date TEXT NOT NULL,
  supply TEXT NOT NULL CHECK (supply IN ('intra','inter','no_tax')),
  gross INTEGER NOT NULL,
  discount INTEGER NOT NULL,
  taxable INTEGER NOT NULL,
  cgst INTEGER NOT NULL,
  sgst INTEGER NOT NULL,
  igst INTEGER NOT NULL,
  round_off INTEGER NOT NULL,
  total INTEGER NOT NULL CHECK (total >= 0),
  note TEXT NOT NULL DEFAULT '',
  status TEXT NOT NULL DEFAULT 'posted' CHECK (status IN ('posted','cancelled')),
  cancel_reason TEXT,
  cancelled_at INTEGER,
  cancelled_by TEXT
) STRICT;
CREATE UNIQUE INDEX purchases_request ON purchases(request_id);
CREATE UNIQUE INDEX purchases_grn ON purchases(grn_no);
-- A supplier never sends the same invoice number twice; a cancelled bill frees its number.
CREATE UNIQUE INDEX purchases_invoice ON purchases(supplier_id, upper(invoice_no))
  WHERE status = 'posted' AND deleted_at IS NULL;
CREATE INDEX purchases_date ON purchases(received_date);
CREATE INDEX purchases_supplier ON purchases(supplier_id, received_date);

CREATE TABLE purchase_lines (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL,
  branch_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  created_by TEXT,
  updated_at INTEGER NOT NULL,
  version INTEGER NOT NULL DEFAULT 1,
  deleted_at INTEGER,
  purchase_id TEXT NOT NULL REFERENCES purchases(id),
  line_position INTEGER NOT NULL,
  medicine_id TEXT NOT NULL REFERENCES medicines(id),
  batch_id TEXT NOT NULL REFERENCES batches(id),
  name TEXT NOT NULL,
  hsn TEXT NOT NULL DEFAULT '',
  pack_size INTEGER NOT NULL CHECK (pack_size > 0),
  batch_no TEXT NOT NULL,
  expiry TEXT NOT NULL,
  mrp INTEGER NOT NULL CHECK (mrp > 0),
  qty INTEGER NOT NULL CHECK (qty >= 0),
  free INTEGER NOT NULL CHECK (free >= 0),
  units INTEGER NOT NULL CHECK (units > 0),
  rate INTEGER NOT NULL CHECK (rate >= 0),
  discount_bp INTEGER NOT NULL CHECK (discount_bp BETWEEN 0 AND 10000),
  gst_bp INTEGER NOT NULL CHECK (gst_bp BETWEEN 0 AND 4000),
  gross INTEGER NOT NULL,
  discount INTEGER NOT NULL,
  taxable INTEGER NOT NULL,
  cgst INTEGER NOT NULL,
  sgst INTEGER NOT NULL,
  igst INTEGER NOT NULL,
  total INTEGER NOT NULL,
  cost INTEGER NOT NULL CHECK (cost >= 0),
  returned_units INTEGER NOT NULL DEFAULT 0 CHECK (returned_units BETWEEN 0 AND units),
  CHECK (qty + free > 0)
) STRICT;
CREATE INDEX purchase_lines_purchase ON purchase_lines(purchase_id, line_position);
CREATE INDEX purchase_lines_batch ON purchase_lines(batch_id);
CREATE INDEX purchase_lines_medicine ON purchase_lines(medicine_id);

CREATE TABLE supplier_ledger (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL,
  branch_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  created_by TEXT,
  updated_at INTEGER NOT NULL,
  version INTEGER NOT NULL DEFAULT 1,
  deleted_at INTEGER,
  supplier_id TEXT NOT NULL REFERENCES suppliers(id),
  entry_date TEXT NOT NULL,
  kind TEXT NOT NULL CHECK (kind IN ('opening','purchase','payment','return','cancel','adjust')),
  amount INTEGER NOT NULL CHECK (amount <> 0),
  mode TEXT NOT NULL DEFAULT '' CHECK (mode IN ('','cash','upi','bank','cheque')),
  pay_ref TEXT NOT NULL DEFAULT '',
  note TEXT NOT NULL DEFAULT '',
  ref_entity TEXT,
  ref_id TEXT,
  request_id TEXT,
  voucher_no TEXT,
  -- A payment lowers what the shop owes and names how it was made.
  CHECK (kind <> 'payment' OR (amount < 0 AND mode <> ''))
) STRICT;
CREATE INDEX supplier_ledger_supplier ON supplier_ledger(supplier_id, created_at);
CREATE INDEX supplier_ledger_date ON supplier_ledger(entry_date);
CREATE UNIQUE INDEX supplier_ledger_request ON supplier_ledger(request_id)
  WHERE request_id IS NOT NULL;
CREATE TRIGGER supplier_ledger_no_update BEFORE UPDATE ON supplier_ledger
BEGIN
  SELECT RAISE(ABORT, 'supplier ledger is append-only');
END;
CREATE TRIGGER supplier_ledger_no_delete BEFORE DELETE ON supplier_ledger
BEGIN
  SELECT RAISE(ABORT, 'supplier ledger is append-only');
END;
)sql";
}

}  // namespace rv::storage::migration_sql
