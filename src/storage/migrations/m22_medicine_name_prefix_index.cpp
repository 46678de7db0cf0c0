/*
 * Adds a covering partial index led by name_key, so names that share a typed prefix lie together
 * as one range; a match in the middle of a name cannot use that range.
 */
#include "storage/migrations/migration_sql.hpp"

namespace rv::storage::migration_sql {

std::string_view medicine_name_prefix_index() {
  return R"sql(
-- A search with text reads the live medicines whose name key starts with the typed one, with
-- the name that orders them and the id their stock is found by, from this index alone instead
-- of each one's row. deleted_at, null in every entry, keeps it covering for the queries that
-- repeat its condition.
CREATE INDEX medicines_name_prefix ON medicines(name_key, name, id, deleted_at) WHERE deleted_at IS NULL;
)sql";
}

}  // namespace rv::storage::migration_sql
