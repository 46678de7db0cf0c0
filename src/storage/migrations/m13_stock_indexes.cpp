/*
 * Rebuilds batches_fefo and adds medicines_stock as covering partial indexes. In both, the leading
 * columns set the order of a walk and the later ones are there to be read. A batch enters
 * batches_fefo when its units rise above 0 and leaves at 0.
 */
#include "storage/migrations/migration_sql.hpp"

namespace rv::storage::migration_sql {

std::string_view stock_indexes() {
  return R"sql(
-- The stock, the nearest expiry and the values of a medicine's batches read from the index
-- alone. deleted_at, null in every entry, keeps the index covering for the queries that
-- repeat its condition.
DROP INDEX batches_fefo;
CREATE INDEX batches_fefo ON batches(medicine_id, expiry, qty_units, mrp_paise, cost_paise, deleted_at)
  WHERE qty_units > 0 AND deleted_at IS NULL;
-- What the stock summary and the stock filters read of every live medicine, in id order, so
-- that they walk this and batches_fefo side by side instead of visiting rows at random.
CREATE INDEX medicines_stock
  ON medicines(active, id, reorder_units, pack_size, schedule, name, deleted_at)
  WHERE deleted_at IS NULL;
)sql";
}

}  // namespace rv::storage::migration_sql
