/*
 * Adds an index holding deleted medicines alone; a medicine enters it when deleted_at is set and
 * leaves if that becomes null again.
 */
#include "storage/migrations/migration_sql.hpp"

namespace rv::storage::migration_sql {

std::string_view medicine_search_indexes() {
  return R"sql(
-- Deleted medicines are few: a search with text drops them from its full-text matches by
-- reading them here, instead of walking every live medicine to see which matches are live.
CREATE INDEX medicines_deleted ON medicines(deleted_at) WHERE deleted_at IS NOT NULL;
)sql";
}

}  // namespace rv::storage::migration_sql
