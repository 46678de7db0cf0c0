/*
 * Adds a partial index on item codes and rebuilds sales_customer with created_at; the old index is
 * dropped first because its name must be free.
 */
#include "storage/migrations/migration_sql.hpp"

namespace rv::storage::migration_sql {

std::string_view volume_indexes() {
  return R"sql(
-- The counter finds a medicine by its item code as well as by its barcode.
CREATE INDEX medicines_sku ON medicines(sku) WHERE sku <> '' AND deleted_at IS NULL;
-- A customer's last visit, by which the customer search sorts, in one index seek.
DROP INDEX sales_customer;
CREATE INDEX sales_customer ON sales(customer_id, created_at) WHERE customer_id IS NOT NULL;
)sql";
}

}  // namespace rv::storage::migration_sql
