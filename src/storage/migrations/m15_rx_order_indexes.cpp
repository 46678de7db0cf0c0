/*
 * Adds a partial index from a sale to its order; orders without a sale take no entry.
 */
#include "storage/migrations/migration_sql.hpp"

namespace rv::storage::migration_sql {

std::string_view rx_order_indexes() {
  return R"sql(
-- Cancelling a bill finds the order it delivered.
CREATE INDEX rx_orders_sale ON rx_orders(sale_id) WHERE sale_id IS NOT NULL;
)sql";
}

}  // namespace rv::storage::migration_sql
