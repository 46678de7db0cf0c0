/*
 * Replaces sales_customer with a wider covering index and adds one over bills by creation time.
 * status and bill_date come after created_at, so each customer's entries stay in time order and a
 * backward walk meets the latest bill first.
 */
#include "storage/migrations/migration_sql.hpp"

namespace rv::storage::migration_sql {

std::string_view counter_read_indexes() {
  return R"sql(
-- A customer's latest posted bill (the customers list, the khata dues) read from the index
-- alone: the status and the bill date ride along, so no bill row is read per customer.
DROP INDEX sales_customer;
CREATE INDEX sales_customer ON sales(customer_id, created_at, status, bill_date)
  WHERE customer_id IS NOT NULL;
-- The bills list, newest first, walks this index and stops at its page; its count and total
-- are read from the same entries.
CREATE INDEX sales_created ON sales(created_at, deleted_at, status, grand_total);
)sql";
}

}  // namespace rv::storage::migration_sql
