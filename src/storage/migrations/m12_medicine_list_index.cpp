/*
 * Adds one partial index with active before name, so the switched-on medicines and the others each
 * lie in case-insensitive name order.
 */
#include "storage/migrations/migration_sql.hpp"

namespace rv::storage::migration_sql {

std::string_view medicine_list_index() {
  return R"sql(
-- The medicine list without search text walks this in name order, switched on or off, and
-- counts from it, instead of sorting the whole master for every page.
CREATE INDEX medicines_list ON medicines(active, name COLLATE NOCASE) WHERE deleted_at IS NULL;
)sql";
}

}  // namespace rv::storage::migration_sql
