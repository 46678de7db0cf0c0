/*
 * Builds the SQL for figures that lists and page heads read ready-made: bills by date, stock by
 * medicine, and one row of shop-wide stock figures. Small helpers return SQL fragments for a row
 * name such as OLD or NEW, and bills_sql and stock_sql paste them into triggers. A write to sales
 * updates its day. A write to batches updates medicine_stock and the shop's values, and the change
 * of units there fires a further trigger that updates the counts of low and out-of-stock
 * medicines. Tables are created and filled before their triggers, so each stored row is counted
 * once.
 */
#include "storage/migrations/migration_sql.hpp"

#include <string>

#include <fmt/format.h>

namespace rv::storage::migration_sql {
namespace {

// The fill relies on SQLite conditions being 1 or 0, so sum() counts them. A date with a live
// posted bill of 100 and a live cancelled one of 50 gets bills 2, posted 1 and posted_total 100.
// Deleted bills add to none of these but still count for first_at and last_at.
constexpr std::string_view kCustomersAndBills = R"sql(
-- The few customers switched off or deleted: the customers who owe are counted as all who owe
-- less those of these who do.
CREATE INDEX customers_gone ON customers(id) WHERE deleted_at IS NOT NULL OR active = 0;
-- A supplier's posted bills in the order its dues are paid off, with their totals, read from this
-- index alone (status and deleted_at keep it covering for the queries that repeat its
-- condition): the purchase board spreads each supplier's dues over them.
CREATE INDEX purchases_claims ON purchases(supplier_id, invoice_date, created_at, id, total, status, deleted_at)
  WHERE status = 'posted' AND deleted_at IS NULL;
-- A bill date's first and last moment are read from this index alone.
DROP INDEX sales_date;
CREATE INDEX sales_date ON sales(bill_date, created_at);
-- Each bill date's live bills, the posted ones and their total, kept as the bills are written,
-- so that the bills list counts a range of dates without reading its bills; and the moments of
-- the first and last bill made on that date (live or not), so that the list walks only the
-- bills made between them. Figures the bills rebuild, not business records: no scale-ready
-- columns. A date without bills has no row here.
CREATE TABLE sale_days (
  bill_date TEXT PRIMARY KEY,
  bills INTEGER NOT NULL,
  posted INTEGER NOT NULL,
  posted_total INTEGER NOT NULL,
  first_at INTEGER NOT NULL,
  last_at INTEGER NOT NULL
) STRICT, WITHOUT ROWID;
INSERT INTO sale_days (bill_date, bills, posted, posted_total, first_at, last_at)
  SELECT bill_date, sum(deleted_at IS NULL), sum(deleted_at IS NULL AND status = 'posted'),
         sum(iif(deleted_at IS NULL AND status = 'posted', grand_total, 0)), min(created_at), max(created_at)
  FROM sales GROUP BY bill_date;
)sql";

// A bill `row` of a trigger added to its date's figures, or taken from them.
std::string add_to_day(std::string_view row) {
  // The first bill of a date inserts the row, and later ones add to it through ON CONFLICT. A
  // deleted bill adds zeros yet can still widen first_at and last_at, as in the fill.
  return fmt::format(
      "  INSERT INTO sale_days (bill_date, bills, posted, posted_total, first_at, last_at)\n"
      "    VALUES ({0}.bill_date, {0}.deleted_at IS NULL, {0}.deleted_at IS NULL AND {0}.status = 'posted',\n"
      "            iif({0}.deleted_at IS NULL AND {0}.status = 'posted', {0}.grand_total, 0), {0}.created_at, "
      "{0}.created_at)\n"
      "    ON CONFLICT (bill_date) DO UPDATE SET bills = bills + excluded.bills, posted = posted + excluded.posted,\n"
      "      posted_total = posted_total + excluded.posted_total, first_at = min(first_at, excluded.first_at),\n"
      "      last_at = max(last_at, excluded.last_at);\n",
      row);
}
std::string take_from_day(std::string_view row) {
  // Only the sums can be undone by subtraction; the first and last moments have to be read again,
  // which fit_day_to_its_bills does.
  return fmt::format(
      "  UPDATE sale_days SET bills = bills - ({0}.deleted_at IS NULL),\n"
      "    posted = posted - ({0}.deleted_at IS NULL AND {0}.status = 'posted'),\n"
      "    posted_total = posted_total - iif({0}.deleted_at IS NULL AND {0}.status = 'posted', {0}.grand_total, 0)\n"
      "    WHERE bill_date = {0}.bill_date;\n",
      row);
}
// A bill gone from a date, or moved to another moment, may leave the date without bills or
// with another first or last moment; `when` says whether it may have.
std::string fit_day_to_its_bills(std::string_view when) {
  // The triggers run after the change, so sales no longer shows the bill at its old place. The
  // DELETE comes first because a date without bills would give a null min(), which the NOT NULL
  // first_at refuses. Only the OLD date is read again, since add_to_day has already widened the
  // NEW one.
  return fmt::format(
      "  DELETE FROM sale_days WHERE bill_date = OLD.bill_date\n"
      "    AND NOT EXISTS (SELECT 1 FROM sales WHERE bill_date = OLD.bill_date);\n"
      "  UPDATE sale_days SET first_at = (SELECT min(created_at) FROM sales WHERE bill_date = OLD.bill_date),\n"
      "    last_at = (SELECT max(created_at) FROM sales WHERE bill_date = OLD.bill_date)\n"
      "    WHERE bill_date = OLD.bill_date AND {};\n",
      when);
}

std::string bills_sql() {
  std::string sql(kCustomersAndBills);
  sql += fmt::format("CREATE TRIGGER sales_keep_days_on_insert AFTER INSERT ON sales\nBEGIN\n{}END;\n",
                     add_to_day("NEW"));
  // Cancelling a posted bill of 250 takes out 1, 1 and 250 and adds back 1, 0 and 0, so bills
  // stays the same and posted_total falls by 250. Date and moment are unchanged, so the first and
  // last moments are not read again.
  sql += fmt::format(
      "CREATE TRIGGER sales_keep_days_on_update AFTER UPDATE OF bill_date, created_at, status, grand_total, "
      "deleted_at ON sales\nBEGIN\n{}{}{}END;\n",
      take_from_day("OLD"), add_to_day("NEW"),
      fit_day_to_its_bills("(OLD.bill_date <> NEW.bill_date OR OLD.created_at <> NEW.created_at)"));
  // A deleted bill may have been the first or last of its date, so the condition is simply true.
  sql += fmt::format("CREATE TRIGGER sales_keep_days_on_delete AFTER DELETE ON sales\nBEGIN\n{}{}END;\n",
                     take_from_day("OLD"), fit_day_to_its_bills("1"));
  return sql;
}

// The medicines' stock and the shop's stock figures.
constexpr std::string_view kStockTables = R"sql(
-- The batches with stock by expiry, with their medicine: the medicines with stock expiring in a
-- window or already expired are found from this index alone. qty_units and deleted_at keep it
-- covering for the queries that repeat its condition.
DROP INDEX batches_expiry;
CREATE INDEX batches_expiry ON batches(expiry, medicine_id, qty_units, deleted_at)
  WHERE qty_units > 0 AND deleted_at IS NULL;
-- Each medicine's stock (the units of its live batches, expired ones included), whether that
-- is at or under a reorder level set, and the nearest expiry of those batches, kept as the
-- batches change. Every medicine has its row, deleted or not. Figures the batches rebuild, not
-- business records: no scale-ready columns.
CREATE TABLE medicine_stock (
  medicine_id TEXT PRIMARY KEY,
  units INTEGER NOT NULL,
  low INTEGER NOT NULL,
  nearest TEXT
) STRICT, WITHOUT ROWID;
-- The inventory's lists of the low, the out of stock, the expiring and the expired start from
-- these, read alone.
CREATE INDEX medicine_stock_low ON medicine_stock(medicine_id, low) WHERE low = 1;
CREATE INDEX medicine_stock_out ON medicine_stock(medicine_id, units) WHERE units = 0;
CREATE INDEX medicine_stock_nearest ON medicine_stock(nearest, medicine_id) WHERE nearest IS NOT NULL;
-- The few medicines switched off or deleted, which those lists leave out.
CREATE INDEX medicines_gone ON medicines(id) WHERE deleted_at IS NOT NULL OR active = 0;
-- The figures at the head of the inventory, kept likewise: the live, switched-on medicines and
-- how many of them are low and out of stock; the value of the stock of the live medicines at
-- MRP and at cost, each batch's value truncated to a whole paisa and the sums kept in two
-- parts (the values over 2^32 and the rest), so that no sum a shop can reach overflows; and how
-- many batches have a value beyond 64 bits, which no sum can hold.
CREATE TABLE stock_figures (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  medicines INTEGER NOT NULL,
  low INTEGER NOT NULL,
  out INTEGER NOT NULL,
  mrp_high INTEGER NOT NULL,
  mrp_low INTEGER NOT NULL,
  cost_high INTEGER NOT NULL,
  cost_low INTEGER NOT NULL,
  too_large INTEGER NOT NULL
) STRICT;
INSERT INTO medicine_stock (medicine_id, units, low, nearest)
  SELECT m.id, coalesce(s.units, 0), m.reorder_units > 0 AND coalesce(s.units, 0) <= m.reorder_units, s.nearest
  FROM medicines m LEFT JOIN (SELECT medicine_id, sum(qty_units) AS units, min(expiry) AS nearest FROM batches
                              WHERE deleted_at IS NULL AND qty_units > 0 GROUP BY medicine_id) s
    ON s.medicine_id = m.id;
INSERT INTO stock_figures (id, medicines, low, out, mrp_high, mrp_low, cost_high, cost_low, too_large)
  SELECT 1, count(*), coalesce(sum(s.low), 0), coalesce(sum(s.units = 0), 0), 0, 0, 0, 0, 0
  FROM medicines m JOIN medicine_stock s ON s.medicine_id = m.id WHERE m.deleted_at IS NULL AND m.active = 1;
)sql";

// The largest signed 64-bit integer, kept as text because it is pasted into SQL.
constexpr std::string_view kLargest = "9223372036854775807";

// The value of batch `row` at its `price` column, `pack` units a pack: price × whole packs +
// price × loose units ÷ pack, truncated.
std::string batch_value(std::string_view row, std::string_view price, std::string_view pack) {
  // At 1000 paise, 25 units in packs of 15 give 1000 * 1 + 1000 * 10 / 15 = 1000 + 666 = 1666. The
  // outer parentheses let callers append / or % to the whole value.
  return fmt::format("({0}.{1} * ({0}.qty_units / {2}) + {0}.{1} * ({0}.qty_units % {2}) / {2})", row, price, pack);
}

// Whether that value and its two products stay within 64 bits.
std::string value_fits(std::string_view row, std::string_view price, std::string_view pack) {
  // The limits are tested by division and subtraction, because an overflowing product in SQLite
  // turns into an inexact real instead of failing. At a price of 2^62 the limit divided by the
  // price is 1, so 1 pack passes and 2 packs do not. A zero price passes at once, as dividing by
  // it would give null.
  return fmt::format(
      "({0}.{1} = 0 OR ({0}.qty_units / {2} <= {3} / {0}.{1} AND {0}.qty_units % {2} <= {3} / {0}.{1} AND "
      "{0}.{1} * ({0}.qty_units / {2}) <= {3} - {0}.{1} * ({0}.qty_units % {2}) / {2}))",
      row, price, pack, kLargest);
}

// Adds (`sign` '+') or takes away ('-') the values of the batches that `from` selects as `row`
// (live, with stock, of a live medicine whose pack size is `pack`).
std::string move_values(char sign, std::string_view row, std::string_view pack, std::string_view from) {
  const std::string mrp = batch_value(row, "mrp_paise", pack);
  const std::string mrp_fits = value_fits(row, "mrp_paise", pack);
  const std::string cost = batch_value(row, "cost_paise", pack);
  // A batch without a cost must not count as too large, so the null test stands here and again in
  // the too_large sum.
  const std::string cost_fits = fmt::format("({}.cost_paise IS NOT NULL AND {})", row, value_fits(row, "cost_paise", pack));
  // A value of 5000000000 is kept as high 1 and low 705032704. The low parts are never carried
  // over, so a total is high * 2^32 + low, and taking a batch away removes the same two parts it
  // added. A value that does not fit adds 0 to the sums and 1 to too_large, once even if both MRP
  // and cost are too large. The aggregate returns a row even when `from` selects nothing, and
  // coalesce then leaves the figures unchanged.
  return fmt::format(
      "UPDATE stock_figures SET (mrp_high, mrp_low, cost_high, cost_low, too_large) = (SELECT\n"
      "  stock_figures.mrp_high {0} coalesce(sum(iif({2}, {1} / 4294967296, 0)), 0),\n"
      "  stock_figures.mrp_low {0} coalesce(sum(iif({2}, {1} % 4294967296, 0)), 0),\n"
      "  stock_figures.cost_high {0} coalesce(sum(iif({4}, {3} / 4294967296, 0)), 0),\n"
      "  stock_figures.cost_low {0} coalesce(sum(iif({4}, {3} % 4294967296, 0)), 0),\n"
      "  stock_figures.too_large {0} coalesce(sum(NOT {2} OR ({5}.cost_paise IS NOT NULL AND NOT {4})), 0)\n"
      "  {6});\n",
      sign, mrp, mrp_fits, cost, cost_fits, row, from);
}

// The values of a batch row of a trigger, when it is live, with stock, of a live medicine.
std::string move_batch_values(char sign, std::string_view row) {
  return move_values(sign, row, "m.pack_size",
                     fmt::format("FROM medicines m WHERE m.id = {0}.medicine_id AND m.deleted_at IS NULL "
                                 "AND {0}.deleted_at IS NULL AND {0}.qty_units > 0",
                                 row));
}

// The values of the live batches with stock of a medicine row of a trigger, when it is live.
std::string move_medicine_values(char sign, std::string_view row) {
  // The pack size comes from the trigger's row, so '-' with OLD and '+' with NEW revalue the same
  // batches at the old and new size. active is not tested: a switched-off medicine leaves the
  // counts but keeps its value in the sums.
  return move_values(sign, "b", fmt::format("{}.pack_size", row),
                     fmt::format("FROM batches b WHERE b.medicine_id = {0}.id AND b.deleted_at IS NULL "
                                 "AND b.qty_units > 0 AND {0}.deleted_at IS NULL",
                                 row));
}

// A medicine counts while live and switched on; low with a reorder level set and its stock at
// or under it; out of stock with none. `units` is its stock.
std::string counted(std::string_view row) {
  return fmt::format("({0}.active = 1 AND {0}.deleted_at IS NULL)", row);
}
// `units` is an SQL expression, such as 0 or s.units. With a reorder level of 10, stock of 10 is
// low and 11 is not; a level of 0 never marks a medicine low.
std::string counted_low(std::string_view row, std::string_view units) {
  return fmt::format("({0}.active = 1 AND {0}.deleted_at IS NULL AND {0}.reorder_units > 0 AND {1} <= {0}.reorder_units)",
                     row, units);
}
// A medicine with a reorder level and no stock counts both here and as low.
std::string counted_out(std::string_view row, std::string_view units) {
  return fmt::format("({0}.active = 1 AND {0}.deleted_at IS NULL AND {1} = 0)", row, units);
}

std::string stock_sql() {
  std::string sql(kStockTables);
  // Adds the stored batches to the zeros that kStockTables put in the single row; without that row
  // the UPDATE would change nothing.
  sql += move_values('+', "b", "m.pack_size",
                     "FROM batches b JOIN medicines m ON m.id = b.medicine_id "
                     "WHERE b.deleted_at IS NULL AND b.qty_units > 0 AND m.deleted_at IS NULL");
  // A medicine's place in the counts, and its batches' values while it is live.
  sql += fmt::format(
      "CREATE TRIGGER medicines_keep_stock_on_insert AFTER INSERT ON medicines\nBEGIN\n"
      "  INSERT INTO medicine_stock (medicine_id, units, low) VALUES (NEW.id, 0, NEW.reorder_units > 0);\n"
      "  UPDATE stock_figures SET medicines = medicines + {0}, low = low + {1}, out = out + {2};\n"
      "END;\n",
      counted("NEW"), counted_low("NEW", "0"), counted_out("NEW", "0"));
  // Stock is the same before and after, so both sides of the counts use s.units: with 5 units,
  // raising the reorder level from 0 to 10 adds 1 to low. The medicine's row must exist, or the
  // subquery yields nulls that the NOT NULL columns refuse. Setting low does not fire
  // medicine_stock_keeps_counts, which watches units alone.
  sql += fmt::format(
      "CREATE TRIGGER medicines_keep_stock_on_update AFTER UPDATE OF active, deleted_at, reorder_units, pack_size "
      "ON medicines\nBEGIN\n"
      "  UPDATE stock_figures SET (medicines, low, out) = (SELECT stock_figures.medicines - {0} + {1}, "
      "stock_figures.low - {2} + {3}, stock_figures.out - {4} + {5} FROM medicine_stock s WHERE s.medicine_id = NEW.id);\n"
      "  UPDATE medicine_stock SET low = NEW.reorder_units > 0 AND units <= NEW.reorder_units WHERE medicine_id = NEW.id;\n"
      "{6}{7}END;\n",
      counted("OLD"), counted("NEW"), counted_low("OLD", "s.units"), counted_low("NEW", "s.units"),
      counted_out("OLD", "s.units"), counted_out("NEW", "s.units"), move_medicine_values('-', "OLD"),
      move_medicine_values('+', "NEW"));
  // The counts need the medicine's units, so its medicine_stock row is deleted last.
  sql += fmt::format(
      "CREATE TRIGGER medicines_keep_stock_on_delete AFTER DELETE ON medicines\nBEGIN\n"
      "  UPDATE stock_figures SET (medicines, low, out) = (SELECT stock_figures.medicines - {0}, "
      "stock_figures.low - {1}, stock_figures.out - {2} "
      "FROM medicine_stock s WHERE s.medicine_id = OLD.id);\n"
      "  DELETE FROM medicine_stock WHERE medicine_id = OLD.id;\n"
      "END;\n",
      counted("OLD"), counted_low("OLD", "s.units"), counted_out("OLD", "s.units"));
  // A batch's units move its medicine's stock, and its value the shop's.
  constexpr std::string_view kTakeUnits =
      "  UPDATE medicine_stock SET units = units - OLD.qty_units\n"
      "    WHERE medicine_id = OLD.medicine_id AND OLD.deleted_at IS NULL AND OLD.qty_units > 0;\n";
  // Each change of units fires medicine_stock_keeps_counts, and the steps cancel out. With stock
  // 100, a reorder level of 80 and a batch going from 30 to 25, units go to 70, which adds 1 to
  // low, then to 95, which takes it off again.
  constexpr std::string_view kAddUnits =
      "  UPDATE medicine_stock SET units = units + NEW.qty_units\n"
      "    WHERE medicine_id = NEW.medicine_id AND NEW.deleted_at IS NULL AND NEW.qty_units > 0;\n";
  // A minimum cannot be undone by subtraction, so it is read again from the batches; it becomes
  // null when none with stock is left.
  const auto find_nearest = [](std::string_view row) {
    return fmt::format(
        "  UPDATE medicine_stock SET nearest = (SELECT min(b.expiry) FROM batches b WHERE b.medicine_id = {0}.medicine_id\n"
        "    AND b.qty_units > 0 AND b.deleted_at IS NULL) WHERE medicine_id = {0}.medicine_id;\n",
        row);
  };
  sql += fmt::format("CREATE TRIGGER batches_keep_stock_on_insert AFTER INSERT ON batches\nBEGIN\n{}{}{}END;\n",
                     kAddUnits, find_nearest("NEW"), move_batch_values('+', "NEW"));
  // Both the OLD and the NEW medicine are refreshed, since a batch may move between two. A change
  // of expiry alone cancels out in units and values but still moves nearest.
  sql += fmt::format(
      "CREATE TRIGGER batches_keep_stock_on_update AFTER UPDATE OF medicine_id, qty_units, deleted_at, expiry, "
      "mrp_paise, cost_paise ON batches\nBEGIN\n{}{}{}{}{}{}END;\n",
      kTakeUnits, kAddUnits, find_nearest("OLD"), find_nearest("NEW"), move_batch_values('-', "OLD"),
      move_batch_values('+', "NEW"));
  sql += fmt::format("CREATE TRIGGER batches_keep_stock_on_delete AFTER DELETE ON batches\nBEGIN\n{}{}{}END;\n",
                     kTakeUnits, find_nearest("OLD"), move_batch_values('-', "OLD"));
  // A medicine's stock moves its low mark and the shop's counts of the low and the out of stock.
  sql += fmt::format(
      "CREATE TRIGGER medicine_stock_keeps_counts AFTER UPDATE OF units ON medicine_stock\nBEGIN\n"
      "  UPDATE stock_figures SET (low, out) = (SELECT stock_figures.low - {0} + {1}, "
      "stock_figures.out - {2} + {3} FROM medicines m "
      "WHERE m.id = NEW.medicine_id);\n"
      "  UPDATE medicine_stock SET low = (SELECT m.reorder_units > 0 AND NEW.units <= m.reorder_units "
      "FROM medicines m WHERE m.id = NEW.medicine_id) WHERE medicine_id = NEW.medicine_id;\n"
      "END;\n",
      counted_low("m", "OLD.units"), counted_low("m", "NEW.units"), counted_out("m", "OLD.units"),
      counted_out("m", "NEW.units"));
  return sql;
}

}  // namespace

std::string_view list_figures() {
  // The text is built at run time, so it is kept in a static string: a view of an ordinary local
  // would dangle on return. It is built on the first call, and later calls return a view of the
  // same text.
  static const std::string sql = bills_sql() + stock_sql();
  return sql;
}

}  // namespace rv::storage::migration_sql
