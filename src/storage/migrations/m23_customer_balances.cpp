/*
 * Creates a running balance for each customer, fills it from the khata as it stands, then adds the
 * trigger that carries it forward with each new khata row.
 */
#include "storage/migrations/migration_sql.hpp"

namespace rv::storage::migration_sql {

std::string_view customer_balances() {
  // A first entry of 500 makes a row with balance 500; one of -500 then brings it to 0. The row
  // stays, but it leaves customer_balances_owing, which holds balances above 0.
  return R"sql(
-- Each customer's balance, kept as the khata grows, so that a balance, the shop's dues and
-- the customers who owe are read without summing the khata. A figure the khata rebuilds, not
-- a business record: no scale-ready columns. A customer without khata rows has no row here.
CREATE TABLE customer_balances (
  customer_id TEXT PRIMARY KEY,
  balance INTEGER NOT NULL
) STRICT, WITHOUT ROWID;
INSERT INTO customer_balances (customer_id, balance)
  SELECT customer_id, sum(amount) FROM khata GROUP BY customer_id;
-- The khata is append-only, so an insert is the only change a balance follows.
CREATE TRIGGER khata_keeps_balance AFTER INSERT ON khata
BEGIN
  INSERT INTO customer_balances (customer_id, balance) VALUES (NEW.customer_id, NEW.amount)
    ON CONFLICT (customer_id) DO UPDATE SET balance = balance + excluded.balance;
END;
-- The customers who owe: the dues totals and the "with dues" list read only these.
CREATE INDEX customer_balances_owing ON customer_balances(balance) WHERE balance > 0;
)sql";
}

}  // namespace rv::storage::migration_sql
