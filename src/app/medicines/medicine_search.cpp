#include "app/medicines/medicine_search.hpp"

#include <algorithm>
#include <string_view>

#include <fmt/format.h>

#include "app/auth/access.hpp"
#include "domain/checks.hpp"
#include "domain/dates.hpp"
#include "domain/try.hpp"
#include "domain/unicode.hpp"
#include "storage/medicines/medicine_store.hpp"
#include "storage/rows.hpp"

namespace rv::app {
namespace {

using storage::SqlValue;

constexpr int kMaxSearchTerms = 8;
constexpr std::int64_t kMaxPage = 500;

// Barcode or SKU equal to the text as typed (?2); empty codes never match.
constexpr std::string_view kExactHitSql =
    "SELECT rowid FROM medicines WHERE barcode = ?2 AND barcode <> '' AND deleted_at IS NULL "
    "UNION ALL SELECT rowid FROM medicines WHERE sku = ?2 AND sku <> '' AND deleted_at IS NULL";

// One statement being assembled: numbered parameters and the pieces the count and the page
// share.
struct SearchSql {
  std::vector<SqlValue> params;
  std::string with;
  std::string join;
  std::vector<std::string> conditions{"m.deleted_at IS NULL"};
  std::string order = "m.name COLLATE NOCASE";

  // Appends a parameter; its number.
  template <class V>
  int bind(V&& value) {
    params.emplace_back(std::forward<V>(value));
    return static_cast<int>(params.size());
  }
  std::string where() const {
    std::string out;
    for (const auto& c : conditions) out += (out.empty() ? "" : " AND ") + c;
    return out;
  }
};

// Binds the parameters the statement uses (the count uses fewer than the page).
void bind_params(storage::Stmt& stmt, const std::vector<SqlValue>& params) {
  const int used = sqlite3_bind_parameter_count(stmt.raw());
  for (int i = 0; i < used && i < static_cast<int>(params.size()); ++i) {
    storage::bind_value(stmt, i + 1, params[static_cast<std::size_t>(i)]);
  }
}

SearchSql build_search(const ExpiryWindow& window, const MedicineQuery& query) {
  SearchSql s;
  s.bind(window.today);
  const std::string_view text = domain::trim_unicode(query.q);
  if (!text.empty()) {
    s.bind(std::string(text));
    const std::string terms = storage::fts_match_expression(text, kMaxSearchTerms);
    if (!terms.empty()) {
      const int p = s.bind(terms);
      s.with = fmt::format(
          "WITH f AS MATERIALIZED (SELECT rowid AS rid, bm25(medicines_fts, 10.0, 3.0, 1.0) AS rank "
          "FROM medicines_fts WHERE medicines_fts MATCH ?{}) ",
          p);
      s.join = " LEFT JOIN f ON f.rid = m.rowid";
      s.conditions.push_back(fmt::format("m.rowid IN (SELECT rid FROM f UNION ALL {})", kExactHitSql));
    } else {
      s.conditions.push_back(fmt::format("m.rowid IN ({})", kExactHitSql));
    }
    const int key = s.bind(domain::make_name_key(text));
    s.order = fmt::format(
        "(m.barcode = ?2) DESC, (m.name_key LIKE ?{} || '%') DESC, m.active DESC, ({} > 0) DESC,{} "
        "m.name COLLATE NOCASE",
        key, storage::medicine_stock_sql(), terms.empty() ? "" : " f.rank,");
  }
  if (query.filter == StockFilter::Inactive) {
    s.conditions.emplace_back("m.active = 0");
  } else if (text.empty()) {
    s.conditions.emplace_back("m.active = 1");
  }
  switch (query.filter) {
    case StockFilter::Low:
      s.conditions.push_back(fmt::format(
          "m.active = 1 AND m.reorder_units > 0 AND {} <= m.reorder_units", storage::medicine_stock_sql()));
      break;
    case StockFilter::Out:
      s.conditions.push_back(fmt::format("m.active = 1 AND {} = 0", storage::medicine_stock_sql()));
      break;
    case StockFilter::Expiring: {
      const int horizon = s.bind(window.horizon);
      s.conditions.push_back(fmt::format(
          "EXISTS (SELECT 1 FROM batches b WHERE b.medicine_id = m.id AND b.deleted_at IS NULL "
          "AND b.qty_units > 0 AND b.expiry >= ?1 AND b.expiry <= ?{})",
          horizon));
      break;
    }
    case StockFilter::Expired:
      s.conditions.emplace_back(
          "EXISTS (SELECT 1 FROM batches b WHERE b.medicine_id = m.id AND b.deleted_at IS NULL "
          "AND b.qty_units > 0 AND b.expiry < ?1)");
      break;
    case StockFilter::All:
    case StockFilter::Inactive:
      break;
  }
  if (text.empty() && (query.filter == StockFilter::Expiring || query.filter == StockFilter::Expired)) {
    s.order = fmt::format("{}, m.name COLLATE NOCASE", storage::medicine_nearest_expiry_sql());
  }
  if (query.schedule) {
    const int p = s.bind(domain::schedule_text(*query.schedule));
    s.conditions.push_back(fmt::format("m.schedule = ?{}", p));
  }
  return s;
}

}  // namespace

ExpiryWindow expiry_window_at(std::int64_t now_ms) {
  const domain::Date today = domain::ist_date_from_ms(now_ms);
  const auto horizon = domain::civil_from_days(domain::days_from_civil(today) + 90);
  return {domain::format_date(today), domain::format_date(horizon.value_or(today))};
}

ExpiryWindow expiry_window_dates() { return expiry_window_at(domain::now_ms()); }

MedicineSearchSql build_medicine_search(const ExpiryWindow& window, const MedicineQuery& query) {
  SearchSql s = build_search(window, query);
  MedicineSearchSql sql;
  sql.count = fmt::format("{}SELECT count(*) FROM medicines m{} WHERE {}", s.with, s.join, s.where());
  const int limit = s.bind(std::clamp<std::int64_t>(query.limit, 1, kMaxPage));
  const int offset = s.bind(std::max<std::int64_t>(query.offset, 0));
  sql.page = fmt::format("{}SELECT {} FROM medicines m{} WHERE {} ORDER BY {} LIMIT ?{} OFFSET ?{}", s.with,
                         storage::medicine_select_columns(), s.join, s.where(), s.order, limit, offset);
  sql.params = std::move(s.params);
  return sql;
}

storage::StorageResult<MedicinePage> search_medicines(storage::Db& db, const ExpiryWindow& window,
                                                      const MedicineQuery& query) {
  const MedicineSearchSql sql = build_medicine_search(window, query);
  MedicinePage page;
  {
    RV_ASSIGN(storage::Stmt count, db.prepare(sql.count));
    bind_params(count, sql.params);
    RV_ASSIGN(bool has_row, count.step());
    page.total = has_row ? count.int64(0) : 0;
  }
  RV_ASSIGN(storage::Stmt rows, db.prepare(sql.page));
  bind_params(rows, sql.params);
  RV_ASSIGN(page.rows, storage::collect_medicines(rows));
  return page;
}

AppResult<MedicinePage> query_medicines(AppState& app, const Actor&, const MedicineQuery& query) {
  const ExpiryWindow window = expiry_window_dates();
  RV_ASSIGN(DbGuard db, lock_db(app));
  auto page = search_medicines(*db, window, query);
  unlock_db(std::move(db));
  if (!page) return std::unexpected(map_storage_error(page.error()));
  return std::move(*page);
}

AppResult<MedicinePage> list_medicines(AppState& app, const Actor& actor, const ListMedicinesArgs& args) {
  return query_medicines(app, actor, args.query);
}

AppResult<storage::StockSummary> stock_summary(AppState& app, const Actor& actor) {
  const ExpiryWindow window = expiry_window_dates();
  RV_ASSIGN(DbGuard db, lock_db(app));
  auto summary = storage::read_stock_summary(*db, window.today, window.horizon);
  unlock_db(std::move(db));
  if (!summary) return std::unexpected(map_storage_error(summary.error()));
  if (!actor_has_permission(actor, Permission::CostView)) summary->value_cost.reset();
  return std::move(*summary);
}

}  // namespace rv::app
