/*
 * Supplies the SQL for customers' medicine orders with their lines and for customers' promises to
 * pay, and adds credit note columns to purchase_returns, which must already exist. An order
 * carries the request id of its bill from the start, because bill_request_id is NOT NULL and
 * unique, while sale_id may stay null until there is a sale to link. Promises are rows of their
 * own and change no khata entry.
 */
#include "storage/migrations/migration_sql.hpp"

namespace rv::storage::migration_sql {

std::string_view rx_orders_promises() {
  // status_at has no default, so an insert must supply it, and nothing in the schema moves it when
  // status changes. customer_id is nullable, so an order can be taken on a name and phone alone. A
  // line needs at least 1 unit, but a promised amount of 0 is accepted. credit_ref needs its
  // DEFAULT '' because SQLite refuses to add a NOT NULL column without a non-null default; returns
  // already stored get '' and a null credit_at.
  return R"sql(
CREATE TABLE rx_orders (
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
  order_no TEXT NOT NULL,
  fy TEXT NOT NULL,
  bill_request_id TEXT NOT NULL,
  source TEXT NOT NULL CHECK (source IN ('phone','whatsapp','counter','other')),
  status TEXT NOT NULL DEFAULT 'queue' CHECK (status IN ('on_hold','queue','packing','ready','delivered','cancelled')),
  status_at INTEGER NOT NULL,
  customer_id TEXT REFERENCES customers(id),
  customer_name TEXT NOT NULL DEFAULT '',
  customer_phone TEXT NOT NULL DEFAULT '',
  address TEXT NOT NULL DEFAULT '',
  patient_name TEXT NOT NULL DEFAULT '',
  prescriber_name TEXT NOT NULL DEFAULT '',
  delivery TEXT NOT NULL DEFAULT 'pickup' CHECK (delivery IN ('pickup','home')),
  due_by TEXT NOT NULL DEFAULT '',
  note TEXT NOT NULL DEFAULT '',
  hold_reason TEXT NOT NULL DEFAULT '',
  cancel_reason TEXT,
  sale_id TEXT REFERENCES sales(id)
) STRICT;
CREATE UNIQUE INDEX rx_orders_request ON rx_orders(request_id);
CREATE UNIQUE INDEX rx_orders_no ON rx_orders(order_no);
-- Posting the bill started with this request id marks the order delivered.
CREATE UNIQUE INDEX rx_orders_bill ON rx_orders(bill_request_id);
CREATE INDEX rx_orders_status ON rx_orders(status, status_at);

CREATE TABLE rx_order_lines (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL,
  branch_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  created_by TEXT,
  updated_at INTEGER NOT NULL,
  version INTEGER NOT NULL DEFAULT 1,
  deleted_at INTEGER,
  order_id TEXT NOT NULL REFERENCES rx_orders(id),
  line_position INTEGER NOT NULL,
  medicine_id TEXT NOT NULL REFERENCES medicines(id),
  name TEXT NOT NULL,
  units INTEGER NOT NULL CHECK (units > 0),
  packed INTEGER NOT NULL DEFAULT 0 CHECK (packed IN (0,1)),
  note TEXT NOT NULL DEFAULT ''
) STRICT;
CREATE INDEX rx_order_lines_order ON rx_order_lines(order_id, line_position);

CREATE TABLE khata_promises (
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
  promised_on TEXT NOT NULL,
  amount INTEGER NOT NULL CHECK (amount >= 0),
  note TEXT NOT NULL DEFAULT ''
) STRICT;
CREATE INDEX khata_promises_customer ON khata_promises(customer_id, created_at);

-- The supplier's credit note for a debit note: paperwork only, the amount already left
-- the supplier ledger with the debit note.
ALTER TABLE purchase_returns ADD COLUMN credit_at INTEGER;
ALTER TABLE purchase_returns ADD COLUMN credit_ref TEXT NOT NULL DEFAULT '';
)sql";
}

}  // namespace rv::storage::migration_sql
