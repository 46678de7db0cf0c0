/*
 * Reads stored bills in two ways: a filtered, paged list with its totals, and the board's posted
 * bills. A row layout ties each SQL expression to a struct field and serves both the select list
 * and the reading back, so the two keep the same column order. For the list, the query becomes
 * WHERE text plus values, and that one filter runs twice: first for the count and sum, then for
 * the page.
 */
#include "storage/purchases/purchase_list.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "domain/try.hpp"
#include "domain/unicode.hpp"
#include "storage/like_pattern.hpp"
#include "storage/purchases/purchase_store.hpp"
#include "storage/row_layout.hpp"
#include "storage/rows.hpp"

namespace rv::storage {

// The rows read here; a namespace of their own keeps the short kind names out of the file.
namespace purchase_list_rows {
using namespace row;

// A date worked out in SQL; NULL (an invoice date that can't be read) as ''.
struct DateOrEmpty {
  using value_type = std::string;
  // With credit_days 30 an invoice of 2026-12-01 reads as 2026-12-31; a date SQLite can't parse
  // reads as '' and its bill stays in the result.
  static StorageResult<value_type> read(const Stmt& s, int col) { return s.opt_text(col).value_or(""); }
};

// Over purchases p, its writer (u) and its supplier (s).
constexpr auto kListRow = row_layout(
    col<Id>("p.id", &PurchaseListRow::id),
    col<Text>("p.grn_no", &PurchaseListRow::grn_no),
    col<Text>("p.received_date", &PurchaseListRow::received_date),
    col<Id>("p.supplier_id", &PurchaseListRow::supplier_id),
    col<Text>("p.supplier_name", &PurchaseListRow::supplier_name),
    col<Text>("p.invoice_no", &PurchaseListRow::invoice_no),
    col<Text>("p.invoice_date", &PurchaseListRow::invoice_date),
    col<I64>("(SELECT count(*) FROM purchase_lines l WHERE l.purchase_id = p.id)", &PurchaseListRow::items),
    col<I64>("p.total", &PurchaseListRow::total),
    col<Enum<&parse_bill_status>>("p.status", &PurchaseListRow::status),
    col<OptText>("u.display_name", &PurchaseListRow::by_name),
    col<DateOrEmpty>("date(p.invoice_date, '+' || coalesce(s.credit_days, 0) || ' days')",
                 &PurchaseListRow::due_date));

// Over purchases p and its supplier (s).
constexpr auto kBoardRow = row_layout(
    col<Id>("p.id", &PurchaseBoardRow::id),
    col<Text>("p.grn_no", &PurchaseBoardRow::grn_no),
    col<Text>("p.invoice_no", &PurchaseBoardRow::invoice_no),
    col<Text>("p.received_date", &PurchaseBoardRow::received_date),
    col<Id>("p.supplier_id", &PurchaseBoardRow::supplier_id),
    col<Text>("p.supplier_name", &PurchaseBoardRow::supplier_name),
    col<I64>("p.total", &PurchaseBoardRow::total),
    col<I64>("(SELECT count(*) FROM purchase_lines l WHERE l.purchase_id = p.id)", &PurchaseBoardRow::items),
    col<DateOrEmpty>("date(p.invoice_date, '+' || coalesce(s.credit_days, 0) || ' days')",
                 &PurchaseBoardRow::due_date));

// Over the filtered purchases p.
constexpr auto kCounts = row_layout(
    col<I64>("count(*)", &PurchaseListPage::total),
    col<I64>("coalesce(sum(CASE WHEN p.status = 'posted' THEN p.total END), 0)", &PurchaseListPage::amount));

}  // namespace purchase_list_rows

namespace {

constexpr std::int64_t kMaxPurchaseListRows = 500;

// The WHERE text and its parameters, numbered ?1.. in the order they are added.
struct PurchaseFilter {
  // Starts with a condition, so add can put AND before each one without asking whether it is the
  // first.
  std::string where = "p.deleted_at IS NULL";
  std::vector<std::string> params;

  // Pushes the value first, so params.size() is already its 1-based number: with only from and
  // supplier_id set, the conditions end in ?1 and ?2. The condition is itself a format string, so
  // a literal brace in it must be doubled. The value stays out of the SQL text and is bound later.
  void add(std::string_view condition, std::string value) {
    params.push_back(std::move(value));
    where += fmt::format(" AND {}", fmt::format(fmt::runtime(condition), params.size()));
  }
  void bind(Stmt& stmt) const {
    for (std::size_t i = 0; i < params.size(); ++i) stmt.bind(static_cast<int>(i + 1), params[i]);
  }
};

PurchaseFilter purchase_filter(const PurchaseListQuery& query) {
  PurchaseFilter f;
  if (!query.from.empty()) f.add("p.received_date >= ?{}", query.from);
  if (!query.to.empty()) f.add("p.received_date <= ?{}", query.to);
  if (query.supplier_id) f.add("p.supplier_id = ?{}", query.supplier_id->text());
  if (query.po_id) f.add("p.po_id = ?{}", query.po_id->text());
  if (query.status) {
    f.add("p.status = ?{}", *query.status == domain::DocStatus::Cancelled ? "cancelled" : "posted");
  }
  // One value serves all three columns through ?{0}. Typed wildcards are escaped while the
  // surrounding ones are added in the SQL, so 50% finds a literal percent sign. A search of blanks
  // alone adds no condition.
  if (const std::string_view q = domain::trim_unicode(query.q); !q.empty()) {
    f.add("(p.grn_no LIKE '%' || ?{0} || '%' ESCAPE '\\' OR p.invoice_no LIKE '%' || ?{0} || '%' "
          "ESCAPE '\\' OR p.supplier_name LIKE '%' || ?{0} || '%' ESCAPE '\\')",
          escape_like(q));
  }
  return f;
}

}  // namespace

StorageResult<PurchaseListPage> query_purchase_page(Db& db, const PurchaseListQuery& query) {
  const PurchaseFilter f = purchase_filter(query);
  PurchaseListPage page;
  {
    RV_ASSIGN(auto counts, db.prepare(fmt::format("SELECT {} FROM purchases p WHERE {}",
                                                  row::select_list(purchase_list_rows::kCounts), f.where)));
    f.bind(counts);
    RV_ASSIGN(bool counted, counts.step());
    // An aggregate without GROUP BY gives one row even when no bill matches, so no row is an error
    // here, not an empty list.
    if (!counted) return std::unexpected(Db::no_row_error());
    // Replaces the whole page, so the rows have to be filled in after this.
    RV_ASSIGN(page, row::read_row(purchase_list_rows::kCounts, counts));
  }
  // Limit and offset take the numbers after the filter's: ?3 and ?4 with two values bound, ?1 and
  // ?2 with none.
  const int limit_at = static_cast<int>(f.params.size()) + 1;
  // Left joins keep a bill whose writer or supplier row is missing, so the page agrees with the
  // count, which joins nothing. The rowid settles ties, so bills keep one order from page to page.
  RV_ASSIGN(auto stmt,
            db.prepare(fmt::format("SELECT {} FROM purchases p LEFT JOIN users u ON u.id = p.created_by "
                                   "LEFT JOIN suppliers s ON s.id = p.supplier_id WHERE {} "
                                   "ORDER BY p.received_date DESC, p.created_at DESC, p.rowid DESC "
                                   "LIMIT ?{} OFFSET ?{}",
                                   row::select_list(purchase_list_rows::kListRow), f.where, limit_at,
                                   limit_at + 1)));
  f.bind(stmt);
  // The query's default limit of 0 gives one row, not none; 900 gives 500.
  stmt.bind(limit_at, std::clamp<std::int64_t>(query.limit, 1, kMaxPurchaseListRows));
  stmt.bind(limit_at + 1, std::max<std::int64_t>(query.offset, 0));
  RV_ASSIGN(page.rows, collect_rows(stmt, row::row_reader(purchase_list_rows::kListRow)));
  return page;
}

StorageResult<std::vector<PurchaseBoardRow>> load_purchase_board_rows(Db& db, std::string_view since) {
  // The suppliers who are owed anything are added up once, not once a bill; the bills are
  // walked newest first by their date and the walk stops at the board's last.
  static const std::string sql = fmt::format(
      "SELECT {} FROM purchases p INDEXED BY purchases_date LEFT JOIN suppliers s ON s.id = p.supplier_id "
      "WHERE p.deleted_at IS NULL AND p.status = 'posted' "
      "AND (p.received_date >= ?1 OR p.supplier_id IN "
      "(SELECT g.supplier_id FROM supplier_ledger g GROUP BY g.supplier_id HAVING sum(g.amount) > 0)) "
      "ORDER BY p.received_date DESC, p.created_at DESC LIMIT 2000",
      row::select_list(purchase_list_rows::kBoardRow));
  // INDEXED BY makes SQLite refuse the statement when purchases_date is missing or can't be used,
  // so a change to that index can fail this load.
  RV_ASSIGN(auto stmt, db.prepare(sql));
  stmt.bind(1, since);
  return collect_rows(stmt, row::row_reader(purchase_list_rows::kBoardRow));
}

}  // namespace rv::storage
