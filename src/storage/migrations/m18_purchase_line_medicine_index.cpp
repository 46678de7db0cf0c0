/*
 * Rebuilds purchase_lines_medicine with qty right after the medicine, so lines of free goods only,
 * with qty 0, lie apart from the paid ones inside the index.
 */
#include "storage/migrations/migration_sql.hpp"

namespace rv::storage::migration_sql {

std::string_view purchase_line_medicine_index() {
  return R"sql(
-- A medicine's latest paid purchase (the reorder list asks it for every medicine low on stock
-- when it is drawn for one supplier) is found from the index alone, without reading each of
-- the medicine's bill lines.
DROP INDEX purchase_lines_medicine;
CREATE INDEX purchase_lines_medicine ON purchase_lines(medicine_id, qty, purchase_id, rate);
)sql";
}

}  // namespace rv::storage::migration_sql
