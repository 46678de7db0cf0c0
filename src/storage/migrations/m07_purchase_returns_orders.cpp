/*
 * Supplies the SQL for goods sent back to suppliers and for orders placed with them, each as a
 * header table with a table of lines, and links bills to orders. It alters purchases and refers to
 * suppliers and purchase_lines, so it has to run after the migration that creates them. Returns
 * and orders carry a unique request_id and a unique number, so repeating the insert of one request
 * fails instead of making a second document.
 */
#include "storage/migrations/migration_sql.hpp"

namespace rv::storage::migration_sql {

// The view covers a literal and stays valid for the whole run. The raw string lets the SQL hold
// quotes and parentheses without escapes, but it ends at the first closing parenthesis followed by
// the sql delimiter and a double quote, so that sequence cannot appear inside the text.
std::string_view purchase_returns_orders() {
  // purchase_line_id and purchase_id are nullable, so a return line can name a batch without the
  // bill it came in on. On order lines, received is not limited by qty: 12 received against 10
  // ordered passes. The order's status is not tied to those counts by a constraint, so writers
  // keep the two in step. po_id is added without a default, so existing bills get null, as SQLite
  // requires of an added REFERENCES column while foreign keys are enforced; purchases_po leaves
  // those rows out.
  return R"sql(
CREATE TABLE purchase_returns (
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
  dn_no TEXT NOT NULL,
  fy TEXT NOT NULL,
  return_date TEXT NOT NULL,
  supplier_id TEXT NOT NULL REFERENCES suppliers(id),
  supplier_name TEXT NOT NULL,
  supplier_gstin TEXT NOT NULL DEFAULT '',
  supplier_state TEXT NOT NULL DEFAULT '',
  supply TEXT NOT NULL CHECK (supply IN ('intra','inter','no_tax')),
  reason TEXT NOT NULL CHECK (length(trim(reason)) > 0),
  gross INTEGER NOT NULL,
  discount INTEGER NOT NULL,
  taxable INTEGER NOT NULL,
  cgst INTEGER NOT NULL,
  sgst INTEGER NOT NULL,
  igst INTEGER NOT NULL,
  round_off INTEGER NOT NULL,
  total INTEGER NOT NULL CHECK (total >= 0),
  note TEXT NOT NULL DEFAULT ''
) STRICT;
CREATE UNIQUE INDEX purchase_returns_request ON purchase_returns(request_id);
CREATE UNIQUE INDEX purchase_returns_no ON purchase_returns(dn_no);
CREATE INDEX purchase_returns_supplier ON purchase_returns(supplier_id, return_date);
CREATE INDEX purchase_returns_date ON purchase_returns(return_date);

CREATE TABLE purchase_return_lines (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL,
  branch_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  created_by TEXT,
  updated_at INTEGER NOT NULL,
  version INTEGER NOT NULL DEFAULT 1,
  deleted_at INTEGER,
  return_id TEXT NOT NULL REFERENCES purchase_returns(id),
  line_position INTEGER NOT NULL,
  purchase_line_id TEXT REFERENCES purchase_lines(id),
  purchase_id TEXT REFERENCES purchases(id),
  medicine_id TEXT NOT NULL REFERENCES medicines(id),
  batch_id TEXT NOT NULL REFERENCES batches(id),
  name TEXT NOT NULL,
  hsn TEXT NOT NULL DEFAULT '',
  batch_no TEXT NOT NULL,
  expiry TEXT NOT NULL,
  pack_size INTEGER NOT NULL CHECK (pack_size > 0),
  units INTEGER NOT NULL CHECK (units > 0),
  rate INTEGER NOT NULL CHECK (rate >= 0),
  gst_bp INTEGER NOT NULL CHECK (gst_bp BETWEEN 0 AND 4000),
  gross INTEGER NOT NULL,
  discount INTEGER NOT NULL,
  taxable INTEGER NOT NULL,
  cgst INTEGER NOT NULL,
  sgst INTEGER NOT NULL,
  igst INTEGER NOT NULL,
  total INTEGER NOT NULL
) STRICT;
CREATE INDEX purchase_return_lines_return ON purchase_return_lines(return_id, line_position);
CREATE INDEX purchase_return_lines_pline ON purchase_return_lines(purchase_line_id);

CREATE TABLE purchase_orders (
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
  po_no TEXT NOT NULL,
  fy TEXT NOT NULL,
  order_date TEXT NOT NULL,
  supplier_id TEXT NOT NULL REFERENCES suppliers(id),
  supplier_name TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'open' CHECK (status IN ('open','partial','received','closed','cancelled')),
  est_total INTEGER NOT NULL DEFAULT 0 CHECK (est_total >= 0),
  note TEXT NOT NULL DEFAULT '',
  sent_at INTEGER,
  closed_reason TEXT
) STRICT;
CREATE UNIQUE INDEX purchase_orders_request ON purchase_orders(request_id);
CREATE UNIQUE INDEX purchase_orders_no ON purchase_orders(po_no);
CREATE INDEX purchase_orders_supplier ON purchase_orders(supplier_id, order_date);
CREATE INDEX purchase_orders_status ON purchase_orders(status, order_date);

CREATE TABLE purchase_order_lines (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL,
  branch_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  created_by TEXT,
  updated_at INTEGER NOT NULL,
  version INTEGER NOT NULL DEFAULT 1,
  deleted_at INTEGER,
  po_id TEXT NOT NULL REFERENCES purchase_orders(id),
  line_position INTEGER NOT NULL,
  medicine_id TEXT NOT NULL REFERENCES medicines(id),
  name TEXT NOT NULL,
  pack_label TEXT NOT NULL DEFAULT '',
  qty INTEGER NOT NULL CHECK (qty > 0),
  rate INTEGER NOT NULL DEFAULT 0 CHECK (rate >= 0),
  received INTEGER NOT NULL DEFAULT 0 CHECK (received >= 0)
) STRICT;
CREATE INDEX purchase_order_lines_po ON purchase_order_lines(po_id, line_position);

ALTER TABLE purchases ADD COLUMN po_id TEXT REFERENCES purchase_orders(id);
CREATE INDEX purchases_po ON purchases(po_id) WHERE po_id IS NOT NULL;
)sql";
}

}  // namespace rv::storage::migration_sql
