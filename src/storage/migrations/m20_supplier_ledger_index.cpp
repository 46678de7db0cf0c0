/*
 * Replaces supplier_ledger_supplier, keeping its two leading columns so that lookups by supplier
 * and time still work, and appends amount, kind and entry_date to be read without the table.
 */
#include "storage/migrations/migration_sql.hpp"

namespace rv::storage::migration_sql {

std::string_view supplier_ledger_index() {
  return R"sql(
-- A supplier's balance, the shop's supplier dues (Today's card, the suppliers list), the dues
-- split and the statement's opening read the ledger from this index alone, in supplier order,
-- instead of visiting a ledger row per entry.
DROP INDEX supplier_ledger_supplier;
CREATE INDEX supplier_ledger_supplier ON supplier_ledger(supplier_id, created_at, amount, kind, entry_date);
)sql";
}

}  // namespace rv::storage::migration_sql
