/*
 * Rebuilds two sale_lines indexes under their old names and adds one on customers. The DROP INDEX
 * statements have no IF EXISTS, so they fail unless an earlier step made those indexes. Customers
 * switched off or deleted stay out of customers_created.
 */
#include "storage/migrations/migration_sql.hpp"

namespace rv::storage::migration_sql {

std::string_view report_read_indexes() {
  return R"sql(
-- The sales register counts each bill's live lines from the index alone.
DROP INDEX sale_lines_sale;
CREATE INDEX sale_lines_sale ON sale_lines(sale_id, position, deleted_at);
-- The slow movers' last sale of a medicine reads its lines' bills from the index alone.
DROP INDEX sale_lines_medicine;
CREATE INDEX sale_lines_medicine ON sale_lines(medicine_id, sale_id);
-- The counter's customer search finds the live customers added since a moment, with no
-- bill yet, without reading every customer.
CREATE INDEX customers_created ON customers(created_at) WHERE deleted_at IS NULL AND active = 1;
)sql";
}

}  // namespace rv::storage::migration_sql
