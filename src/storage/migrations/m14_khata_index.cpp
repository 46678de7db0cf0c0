/*
 * Rebuilds khata_customer as a covering index: customer_id and created_at set the order, and the
 * other three columns ride along to be read.
 */
#include "storage/migrations/migration_sql.hpp"

namespace rv::storage::migration_sql {

std::string_view khata_index() {
  return R"sql(
-- A customer's balance, the shop's dues, the board's payments and ledger walk read the khata
-- from this index alone, in customer order, instead of visiting a table row per entry.
DROP INDEX khata_customer;
CREATE INDEX khata_customer ON khata(customer_id, created_at, amount, kind, entry_date);
)sql";
}

}  // namespace rv::storage::migration_sql
