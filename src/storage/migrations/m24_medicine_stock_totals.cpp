/*
 * Keeps a running total of units and value for each medicine, so readers look up one row instead
 * of adding batches. Triggers on batches add a batch's contribution when it appears, take it out
 * when it goes, and do both when it changes; a trigger on medicines rebuilds the row when the pack
 * size changes. The closing INSERT brings in the batches already stored. The trigger, rebuild and
 * fill statements share one value formula, so a change to it has to be made in all of them, or the
 * totals drift from a fresh sum.
 */
#include "storage/migrations/migration_sql.hpp"

namespace rv::storage::migration_sql {

// A batch's value is price times whole packs plus price times loose units divided by pack size. At
// 999 paise, 25 units in packs of 10 give 999 * 2 + 999 * 5 / 10 = 1998 + 499 = 2497. Selling one
// unit gives 1998 + 399 = 2397, a drop of 100, whereas pricing that unit alone gives 999 / 10 =
// 99. That is why an update takes out the old value whole and adds the new one whole.
std::string_view medicine_stock_totals() {
  // The figures are ANY because a STRICT INTEGER column would refuse the real number that + yields
  // on overflow, and the fill adds row by row because sum() raises an error there. A null cost
  // counts as 0. When the last stock goes, the row stays with 0 units, but a pack size change then
  // removes it, so no row and 0 both mean no stock. Deleted medicines keep their totals. Each
  // INSERT from a SELECT has a WHERE, without which SQLite can read ON CONFLICT as a join's ON.
  return R"sql(
-- Each medicine's stock and its values at MRP and at cost (each batch's value truncated to a
-- whole paisa, at the medicine's pack size), kept by the triggers below as the batches change,
-- so that the lists and the stock summary need not add up every batch. A batch counts while it
-- has stock and is live. A figure that leaves 64 bits turns into a real number and stays one;
-- its readers take that as "beyond 64 bits" and add the batches themselves.
CREATE TABLE medicine_stock_totals (
  medicine_id TEXT PRIMARY KEY REFERENCES medicines(id),
  units ANY NOT NULL,
  value_mrp ANY NOT NULL,
  value_cost ANY NOT NULL
) STRICT, WITHOUT ROWID;

CREATE TRIGGER batches_stock_insert AFTER INSERT ON batches
WHEN NEW.qty_units > 0 AND NEW.deleted_at IS NULL
BEGIN
  INSERT INTO medicine_stock_totals(medicine_id, units, value_mrp, value_cost)
  SELECT m.id, NEW.qty_units,
    NEW.mrp_paise * (NEW.qty_units / m.pack_size) + NEW.mrp_paise * (NEW.qty_units % m.pack_size) / m.pack_size,
    coalesce(NEW.cost_paise * (NEW.qty_units / m.pack_size) + NEW.cost_paise * (NEW.qty_units % m.pack_size) / m.pack_size, 0)
  FROM medicines m WHERE m.id = NEW.medicine_id
  ON CONFLICT(medicine_id) DO UPDATE SET units = units + excluded.units,
    value_mrp = value_mrp + excluded.value_mrp, value_cost = value_cost + excluded.value_cost;
END;

CREATE TRIGGER batches_stock_delete AFTER DELETE ON batches
WHEN OLD.qty_units > 0 AND OLD.deleted_at IS NULL
BEGIN
  UPDATE medicine_stock_totals SET units = units - OLD.qty_units,
    value_mrp = value_mrp - (OLD.mrp_paise * (OLD.qty_units / m.pack_size) + OLD.mrp_paise * (OLD.qty_units % m.pack_size) / m.pack_size),
    value_cost = value_cost - coalesce(OLD.cost_paise * (OLD.qty_units / m.pack_size) + OLD.cost_paise * (OLD.qty_units % m.pack_size) / m.pack_size, 0)
  FROM medicines m WHERE m.id = OLD.medicine_id AND medicine_stock_totals.medicine_id = OLD.medicine_id;
END;

-- The old contribution out, the new one in: each is a batch's whole value, so a bill's
-- change of a few units truncates exactly as a fresh sum would.
CREATE TRIGGER batches_stock_update
AFTER UPDATE OF qty_units, deleted_at, medicine_id, mrp_paise, cost_paise ON batches
WHEN (OLD.qty_units > 0 AND OLD.deleted_at IS NULL) OR (NEW.qty_units > 0 AND NEW.deleted_at IS NULL)
BEGIN
  UPDATE medicine_stock_totals SET units = units - OLD.qty_units,
    value_mrp = value_mrp - (OLD.mrp_paise * (OLD.qty_units / m.pack_size) + OLD.mrp_paise * (OLD.qty_units % m.pack_size) / m.pack_size),
    value_cost = value_cost - coalesce(OLD.cost_paise * (OLD.qty_units / m.pack_size) + OLD.cost_paise * (OLD.qty_units % m.pack_size) / m.pack_size, 0)
  FROM medicines m
  WHERE OLD.qty_units > 0 AND OLD.deleted_at IS NULL AND m.id = OLD.medicine_id AND medicine_stock_totals.medicine_id = OLD.medicine_id;
  INSERT INTO medicine_stock_totals(medicine_id, units, value_mrp, value_cost)
  SELECT m.id, NEW.qty_units,
    NEW.mrp_paise * (NEW.qty_units / m.pack_size) + NEW.mrp_paise * (NEW.qty_units % m.pack_size) / m.pack_size,
    coalesce(NEW.cost_paise * (NEW.qty_units / m.pack_size) + NEW.cost_paise * (NEW.qty_units % m.pack_size) / m.pack_size, 0)
  FROM medicines m WHERE NEW.qty_units > 0 AND NEW.deleted_at IS NULL AND m.id = NEW.medicine_id
  ON CONFLICT(medicine_id) DO UPDATE SET units = units + excluded.units,
    value_mrp = value_mrp + excluded.value_mrp, value_cost = value_cost + excluded.value_cost;
END;

-- A new pack size values every batch of the medicine anew.
CREATE TRIGGER medicines_stock_pack AFTER UPDATE OF pack_size ON medicines
WHEN NEW.pack_size <> OLD.pack_size
BEGIN
  DELETE FROM medicine_stock_totals WHERE medicine_id = NEW.id;
  INSERT INTO medicine_stock_totals(medicine_id, units, value_mrp, value_cost)
  SELECT NEW.id, b.qty_units,
    b.mrp_paise * (b.qty_units / NEW.pack_size) + b.mrp_paise * (b.qty_units % NEW.pack_size) / NEW.pack_size,
    coalesce(b.cost_paise * (b.qty_units / NEW.pack_size) + b.cost_paise * (b.qty_units % NEW.pack_size) / NEW.pack_size, 0)
  FROM batches b WHERE b.medicine_id = NEW.id AND b.qty_units > 0 AND b.deleted_at IS NULL
  ON CONFLICT(medicine_id) DO UPDATE SET units = units + excluded.units,
    value_mrp = value_mrp + excluded.value_mrp, value_cost = value_cost + excluded.value_cost;
END;

-- Filled from the batches there are, one batch at a time as the triggers add them, so that a
-- figure beyond 64 bits turns real here as it would there.
INSERT INTO medicine_stock_totals(medicine_id, units, value_mrp, value_cost)
SELECT m.id, b.qty_units,
  b.mrp_paise * (b.qty_units / m.pack_size) + b.mrp_paise * (b.qty_units % m.pack_size) / m.pack_size,
  coalesce(b.cost_paise * (b.qty_units / m.pack_size) + b.cost_paise * (b.qty_units % m.pack_size) / m.pack_size, 0)
FROM batches b JOIN medicines m ON m.id = b.medicine_id
WHERE b.qty_units > 0 AND b.deleted_at IS NULL
ON CONFLICT(medicine_id) DO UPDATE SET units = units + excluded.units,
  value_mrp = value_mrp + excluded.value_mrp, value_cost = value_cost + excluded.value_cost;

-- What the reorder list and the stock summary read of the expired and expiring batches, from
-- the index alone.
DROP INDEX batches_expiry;
CREATE INDEX batches_expiry ON batches(expiry, medicine_id, qty_units, deleted_at)
  WHERE qty_units > 0 AND deleted_at IS NULL;
)sql";
}

}  // namespace rv::storage::migration_sql
