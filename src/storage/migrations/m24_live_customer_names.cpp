/*
 * Adds one covering partial index led by id, so the id of a customer who owes leads straight to
 * the name; customers switched off have no entry.
 */
#include "storage/migrations/migration_sql.hpp"

namespace rv::storage::migration_sql {

std::string_view live_customer_names() {
  return R"sql(
-- The live customers by id, with the name their lists order by: the customers who owe are
-- matched to the live ones and put in order from this index alone, not from each one's row.
CREATE INDEX customers_live_name ON customers(id, name COLLATE NOCASE) WHERE deleted_at IS NULL AND active = 1;
)sql";
}

}  // namespace rv::storage::migration_sql
