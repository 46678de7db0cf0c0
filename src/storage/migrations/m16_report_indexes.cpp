/*
 * Adds three partial indexes, each limited to the rows its readers ask for. SQLite uses one only
 * when the query's own conditions imply the index condition, so a query has to state kind =
 * 'write_off' to gain from the first.
 */
#include "storage/migrations/migration_sql.hpp"

namespace rv::storage::migration_sql {

std::string_view report_indexes() {
  return R"sql(
-- Write-offs are few among the stock moves: the write-off report and the expiry board's
-- write-off cards read them by date without passing every move.
CREATE INDEX stock_moves_write_offs ON stock_moves(created_at) WHERE kind = 'write_off';
-- The Schedule X register starts from the few medicines of that schedule.
CREATE INDEX medicines_schedule ON medicines(schedule) WHERE deleted_at IS NULL;
-- The support check adds up each bill's khata rows; without this it passed the whole khata
-- for every bill.
CREATE INDEX khata_ref ON khata(ref_entity, ref_id) WHERE ref_id IS NOT NULL;
)sql";
}

}  // namespace rv::storage::migration_sql
