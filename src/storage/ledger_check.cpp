/*
 * Finds records whose stored totals disagree with the rows they are made of, by running a fixed
 * table of counting queries. Each entry pairs the words shown for a problem with SQL that counts
 * the failing rows, and check_consistency keeps the entries whose count is above 0. The queries do
 * not depend on one another, so a single fault can appear under two labels. A new check needs its
 * entry and a larger array size.
 */
#include "storage/ledger_check.hpp"

#include <array>
#include <string_view>

#include "domain/try.hpp"

namespace rv::storage {
namespace {

// `count_sql` takes no parameters and must give a single integer. Both views point at string
// literals, which live as long as the program.
struct Check {
  std::string_view label;
  std::string_view count_sql;
};

// Each sum of no rows counts as 0; "live" is deleted_at IS NULL. Cancelled documents are
// live rows and are checked like the others.
constexpr std::array<Check, 8> kChecks = {{
    {"batch stock \u2260 its stock moves",
     "SELECT count(*) FROM batches b WHERE b.qty_units <> "
     "(SELECT coalesce(sum(m.qty_units), 0) FROM stock_moves m "
     "WHERE m.batch_id = b.id AND m.deleted_at IS NULL)"},
    {"bill total \u2260 its lines + round-off",
     "SELECT count(*) FROM sales s WHERE s.deleted_at IS NULL AND s.grand_total <> s.round_off + "
     "(SELECT coalesce(sum(l.total), 0) FROM sale_lines l "
     "WHERE l.sale_id = s.id AND l.deleted_at IS NULL)"},
    {"bill without lines",
     "SELECT count(*) FROM sales s WHERE s.deleted_at IS NULL AND NOT EXISTS "
     "(SELECT 1 FROM sale_lines l WHERE l.sale_id = s.id AND l.deleted_at IS NULL)"},
    {"bill payments \u2260 bill total",
     "SELECT count(*) FROM sales s WHERE s.deleted_at IS NULL AND s.grand_total <> "
     "(SELECT coalesce(sum(p.amount), 0) FROM sale_payments p "
     "WHERE p.sale_id = s.id AND p.deleted_at IS NULL)"},
    {"khata on a bill \u2260 the bill's credit",
     "SELECT count(*) FROM sales s WHERE s.deleted_at IS NULL AND s.credit <> "
     "(SELECT coalesce(sum(k.amount), 0) FROM khata k WHERE k.ref_entity = 'sales' "
     "AND k.ref_id = s.id AND k.kind = 'sale' AND k.deleted_at IS NULL)"},
    {"stock taken by a bill \u2260 its lines",
     "SELECT count(*) FROM sales s WHERE s.deleted_at IS NULL AND "
     "(SELECT coalesce(sum(l.units), 0) FROM sale_lines l "
     "WHERE l.sale_id = s.id AND l.deleted_at IS NULL) <> "
     "-(SELECT coalesce(sum(m.qty_units), 0) FROM stock_moves m WHERE m.ref_entity = 'sales' "
     "AND m.ref_id = s.id AND m.kind = 'sale' AND m.deleted_at IS NULL)"},
    {"purchase on supplier ledger \u2260 purchase total",
     "SELECT count(*) FROM purchases p WHERE p.deleted_at IS NULL AND p.total <> "
     "(SELECT coalesce(sum(g.amount), 0) FROM supplier_ledger g WHERE g.ref_entity = 'purchases' "
     "AND g.ref_id = p.id AND g.kind = 'purchase' AND g.deleted_at IS NULL)"},
    {"stock received \u2260 purchase lines",
     "SELECT count(*) FROM purchases p WHERE p.deleted_at IS NULL AND "
     "(SELECT coalesce(sum(l.units), 0) FROM purchase_lines l "
     "WHERE l.purchase_id = p.id AND l.deleted_at IS NULL) <> "
     "(SELECT coalesce(sum(m.qty_units), 0) FROM stock_moves m WHERE m.ref_entity = 'purchases' "
     "AND m.ref_id = p.id AND m.kind = 'purchase' AND m.deleted_at IS NULL)"},
}};

}  // namespace

// No transaction is opened here, so a caller that needs all the queries to see the same state of
// the database must hold one around the call.
StorageResult<std::vector<ConsistencyProblem>> check_consistency(Db& db) {
  std::vector<ConsistencyProblem> problems;
  for (const auto& check : kChecks) {
    RV_ASSIGN(std::int64_t count, db.query_int(check.count_sql));
    // A check gives at most one entry however many rows fail it: two bills whose lines are each 1
    // short give one problem with count 2. The label is copied, so the result does not depend on
    // the table.
    if (count > 0) problems.push_back(ConsistencyProblem{std::string(check.label), count});
  }
  return problems;
}

}  // namespace rv::storage
