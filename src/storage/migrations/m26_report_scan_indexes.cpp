/*
 * Supplies one SQL text that builds covering indexes for posted bills, their lines and their
 * payments, so a report can read its columns without visiting the tables. Two of the indexes take
 * over existing names, which is why each is dropped just before it is created.
 */
#include "storage/migrations/migration_sql.hpp"

namespace rv::storage::migration_sql {

// Leading columns serve the search and the order; the later ones are only carried along. A column
// a report newly reads has to be added here, or SQLite goes back to the row.
std::string_view report_scan_indexes() {
  return R"sql(
-- The reports over a range (a year is half a million lines) walk the range's posted bills and
-- their lines from these indexes alone: the rows are several times wider than what the
-- reports read of them, and reading them decrypted page by page was most of a report's time.
-- Only reads of posted bills can take the bills' index, so the registers and lists keep the
-- date index and its order; the status rides along all the same, as a read that names it is
-- served from the entry alone only then.
CREATE INDEX sales_posted_date ON sales(bill_date, status, deleted_at, id, bill_no, customer_gstin,
  customer_name, customer_state, supply, grand_total) WHERE status = 'posted';
DROP INDEX sale_lines_sale;
CREATE INDEX sale_lines_sale ON sale_lines(sale_id, position, deleted_at, medicine_id, name, manufacturer,
  units, returned_units, total, taxable, cost, pack_size, gst_bp, hsn, igst, cgst, sgst);
DROP INDEX sale_payments_sale;
CREATE INDEX sale_payments_sale ON sale_payments(sale_id, deleted_at, mode, amount);
-- A medicine's last sale: each of its lines' bills found by id with the date in the entry,
-- not in the bill's row.
CREATE INDEX sales_posted_ids ON sales(id, status, bill_date) WHERE status = 'posted';
)sql";
}

}  // namespace rv::storage::migration_sql
