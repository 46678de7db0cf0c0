/*
 * Supplies the SQL of migration 2: medicines, their full-text index, the batches in stock and the
 * ledger of stock movements. A batch belongs to one medicine, and a movement names both the batch
 * and the medicine. Triggers carry medicine changes into the search index, so writers touch just
 * the medicines table, while nothing in the schema ties batches.qty_units to the ledger; code that
 * changes stock has to write both.
 */
#include "storage/migrations/migration_sql.hpp"

namespace rv::storage::migration_sql {

// Uniqueness is enforced through partial indexes. Two live, active medicines cannot share name_key
// and manufacturer_key, but deactivating or soft-deleting one frees the pair; a barcode stays
// taken while its medicine is merely inactive. Empty name keys and barcodes are exempt. A batch is
// identified by medicine, upper-cased number and MRP: "ab1" and "AB1" at 5000 paise collide, while
// "AB1" at 5200 is a separate batch. A query can use a partial index just when its own WHERE
// clause implies the index's condition, such as qty_units > 0 and deleted_at IS NULL for
// batches_fefo.
std::string_view medicines() {
  // An external-content FTS5 table keeps no copy of the text, so removing an entry means passing
  // the 'delete' command the exact old values; other values would leave stale terms behind. That
  // is why the update trigger deletes with old.* before it inserts new.*. It fires just for the
  // three indexed columns, so a new indexed column must be added to all three triggers too. In
  // stock_moves a quantity may be negative but not zero, balance_after cannot fall below zero, and
  // triggers abort updates and deletes, which also rules out setting deleted_at later.
  return R"sql(
CREATE TABLE medicines (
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
  name_key TEXT NOT NULL,
  manufacturer TEXT NOT NULL DEFAULT '',
  manufacturer_key TEXT NOT NULL DEFAULT '',
  salt TEXT NOT NULL DEFAULT '',
  category TEXT NOT NULL DEFAULT '',
  product_type TEXT NOT NULL DEFAULT 'medicine',
  storage TEXT NOT NULL DEFAULT '',
  schedule TEXT NOT NULL DEFAULT '' CHECK (schedule IN ('','H','H1','X')),
  pack_unit TEXT NOT NULL DEFAULT 'strip',
  pack_label TEXT NOT NULL DEFAULT '',
  pack_size INTEGER NOT NULL DEFAULT 1 CHECK (pack_size >= 1),
  loose_unit TEXT NOT NULL DEFAULT '',
  sell_loose INTEGER NOT NULL DEFAULT 0,
  hsn TEXT NOT NULL DEFAULT '',
  gst_rate_bp INTEGER NOT NULL CHECK (gst_rate_bp IN (0,500,1200,1800,2800,4000)),
  barcode TEXT NOT NULL DEFAULT '',
  sku TEXT NOT NULL DEFAULT '',
  rack TEXT NOT NULL DEFAULT '',
  reorder_units INTEGER NOT NULL DEFAULT 0 CHECK (reorder_units >= 0),
  active INTEGER NOT NULL DEFAULT 1
) STRICT;
CREATE UNIQUE INDEX medicines_identity ON medicines(name_key, manufacturer_key)
  WHERE deleted_at IS NULL AND active = 1 AND name_key <> '';
CREATE UNIQUE INDEX medicines_barcode ON medicines(barcode)
  WHERE deleted_at IS NULL AND barcode <> '';
CREATE INDEX medicines_salt ON medicines(salt) WHERE salt <> '';

-- External content: the index holds only the search terms; searches join back to
-- medicines and filter on deleted_at and active themselves.
CREATE VIRTUAL TABLE medicines_fts USING fts5(
  name, salt, manufacturer,
  content='medicines',
  content_rowid='rowid',
  tokenize='unicode61 remove_diacritics 2',
  prefix='1 2 3'
);
CREATE TRIGGER medicines_fts_ai AFTER INSERT ON medicines
BEGIN
  INSERT INTO medicines_fts(rowid, name, salt, manufacturer)
  VALUES (new.rowid, new.name, new.salt, new.manufacturer);
END;
CREATE TRIGGER medicines_fts_ad AFTER DELETE ON medicines
BEGIN
  INSERT INTO medicines_fts(medicines_fts, rowid, name, salt, manufacturer)
  VALUES ('delete', old.rowid, old.name, old.salt, old.manufacturer);
END;
CREATE TRIGGER medicines_fts_au AFTER UPDATE OF name, salt, manufacturer ON medicines
BEGIN
  INSERT INTO medicines_fts(medicines_fts, rowid, name, salt, manufacturer)
  VALUES ('delete', old.rowid, old.name, old.salt, old.manufacturer);
  INSERT INTO medicines_fts(rowid, name, salt, manufacturer)
  VALUES (new.rowid, new.name, new.salt, new.manufacturer);
END;

CREATE TABLE batches (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL,
  branch_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  created_by TEXT,
  updated_at INTEGER NOT NULL,
  version INTEGER NOT NULL DEFAULT 1,
  deleted_at INTEGER,
  medicine_id TEXT NOT NULL REFERENCES medicines(id),
  batch_no TEXT NOT NULL CHECK (length(trim(batch_no)) > 0),
  expiry TEXT NOT NULL,
  mfg_date TEXT,
  mrp_paise INTEGER NOT NULL CHECK (mrp_paise > 0),
  sale_paise INTEGER NOT NULL CHECK (sale_paise > 0 AND sale_paise <= mrp_paise),
  cost_paise INTEGER CHECK (cost_paise IS NULL OR cost_paise >= 0),
  qty_units INTEGER NOT NULL DEFAULT 0 CHECK (qty_units >= 0)
) STRICT;
CREATE UNIQUE INDEX batches_identity ON batches(medicine_id, upper(batch_no), mrp_paise)
  WHERE deleted_at IS NULL;
CREATE INDEX batches_fefo ON batches(medicine_id, expiry)
  WHERE qty_units > 0 AND deleted_at IS NULL;
CREATE INDEX batches_expiry ON batches(expiry)
  WHERE qty_units > 0 AND deleted_at IS NULL;

CREATE TABLE stock_moves (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL,
  branch_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  created_by TEXT,
  updated_at INTEGER NOT NULL,
  version INTEGER NOT NULL DEFAULT 1,
  deleted_at INTEGER,
  batch_id TEXT NOT NULL REFERENCES batches(id),
  medicine_id TEXT NOT NULL REFERENCES medicines(id),
  kind TEXT NOT NULL CHECK (kind IN ('opening','purchase','purchase_return','sale','sale_return','adjust','write_off','count')),
  qty_units INTEGER NOT NULL CHECK (qty_units <> 0),
  balance_after INTEGER NOT NULL CHECK (balance_after >= 0),
  reason TEXT NOT NULL DEFAULT '',
  ref_entity TEXT,
  ref_id TEXT
) STRICT;
CREATE INDEX stock_moves_batch ON stock_moves(batch_id, created_at);
CREATE INDEX stock_moves_medicine ON stock_moves(medicine_id, created_at);
CREATE INDEX stock_moves_ref ON stock_moves(ref_entity, ref_id) WHERE ref_id IS NOT NULL;
CREATE TRIGGER stock_moves_no_update BEFORE UPDATE ON stock_moves
BEGIN
  SELECT RAISE(ABORT, 'stock ledger is append-only');
END;
CREATE TRIGGER stock_moves_no_delete BEFORE DELETE ON stock_moves
BEGIN
  SELECT RAISE(ABORT, 'stock ledger is append-only');
END;
)sql";
}

}  // namespace rv::storage::migration_sql
