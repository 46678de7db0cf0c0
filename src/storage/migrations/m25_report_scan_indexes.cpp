/*
 * Supplies SQL for two partial indexes over posted bills and a rebuilt index over sale lines, all
 * as one text holding several statements. The lines' index keeps its name, so it has to be dropped
 * before it is created again, and the drop fails where no earlier step created it.
 */
#include "storage/migrations/migration_sql.hpp"

namespace rv::storage::migration_sql {

// The view points at a string literal, so it stays valid for the whole run of the program and
// nobody has to free it.
std::string_view report_scan_indexes() {
  return R"sql(
-- The reports over a range walk the range's posted bills and join their lines by the bill's
-- id: with the deletion and the id in the entry, no bill row is read for that. Only reads of
-- posted bills can take it, so the registers and lists keep the date index and its order; the
-- status rides along all the same, as a read that names it is served from the entry alone only
-- then.
CREATE INDEX sales_posted_date ON sales(bill_date, status, deleted_at, id) WHERE status = 'posted';
-- A medicine's last sale: each of its lines' bills found by id with the date in the entry,
-- not in the bill's row.
CREATE INDEX sales_posted_ids ON sales(id, status, bill_date) WHERE status = 'posted';
-- Which medicines the range's bills sold, read from the lines' index alone.
DROP INDEX sale_lines_sale;
CREATE INDEX sale_lines_sale ON sale_lines(sale_id, position, deleted_at, medicine_id);
)sql";
}

}  // namespace rv::storage::migration_sql
