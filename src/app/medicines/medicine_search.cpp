#include "app/medicines/medicine_search.hpp"

#include <algorithm>
#include <limits>
#include <string_view>

#include <fmt/format.h>

#include "app/auth/access.hpp"
#include "app/frame/mapped.hpp"
#include "app/frame/read_connection.hpp"
#include "domain/checks.hpp"
#include "domain/dates.hpp"
#include "domain/try.hpp"
#include "domain/unicode.hpp"
#include "storage/medicines/medicine_search_store.hpp"
#include "storage/medicines/medicine_store.hpp"
#include "storage/rows.hpp"

namespace rv::app {
namespace {

using storage::SqlValue;

constexpr int kMaxSearchTerms = 8;
constexpr std::int64_t kMaxPage = 500;

// A search being assembled: numbered parameters, the conditions on `m`, and the sort keys
// of a search without text.
struct SearchSql {
  std::vector<SqlValue> params;
  std::vector<std::string> conditions{"m.deleted_at IS NULL"};
  std::vector<storage::ListSortKey> keys;
  bool text = false;
  std::string terms;     // the full-text expression of the text's words
  std::string name_key;  // of the text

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

SearchSql build_search(const ExpiryWindow& window, const MedicineQuery& query) {
  SearchSql s;
  s.bind(window.today);
  const std::string_view text = domain::trim_unicode(query.q);
  if (!text.empty()) {
    s.text = true;
    s.bind(std::string(text));
    s.terms = storage::fts_match_expression(text, kMaxSearchTerms);
    s.name_key = domain::make_name_key(text);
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
      s.conditions.push_back(fmt::format("m.active = 1 AND NOT {}", storage::in_stock_of("m.id")));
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
    s.keys.push_back({std::string(storage::medicine_nearest_expiry_sql()), ""});
  }
  if (!s.text) s.keys.push_back({"m.name", " COLLATE NOCASE"});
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

storage::StorageResult<MedicinePage> search_medicines(storage::Db& db, const ExpiryWindow& window,
                                                      const MedicineQuery& query) {
  SearchSql s = build_search(window, query);
  const std::int64_t limit = std::clamp<std::int64_t>(query.limit, 1, kMaxPage);
  // Past the last possible row nothing changes; the bound keeps offset + limit in range.
  const std::int64_t offset =
      std::clamp<std::int64_t>(query.offset, 0, std::numeric_limits<std::int64_t>::max() - kMaxPage);
  MedicinePage page;
  std::vector<std::int64_t> rowids;
  if (s.text) {
    const bool live_only = query.filter == StockFilter::All && !query.schedule;
    RV_ASSIGN(storage::RowIdPage found,
              storage::find_text_page(db, {s.where(), s.params, s.terms, s.name_key, live_only, limit, offset}));
    rowids = std::move(found.rowids);
    page.total = found.total;
  } else {
    const bool plain = query.filter == StockFilter::All || query.filter == StockFilter::Inactive;
    RV_ASSIGN(storage::RowIdPage found,
              storage::find_list_page(db, {s.where(), s.params, s.keys, plain, limit, offset}));
    rowids = std::move(found.rowids);
    page.total = found.total;
  }
  if (!rowids.empty()) {
    RV_ASSIGN(page.rows, storage::read_medicines_in_order(db, window.today, rowids));
  }
  return page;
}

AppResult<MedicinePage> query_medicines(AppState& app, const Actor&, const MedicineQuery& query) {
  const ExpiryWindow window = expiry_window_dates();
  // One read transaction for the search's many small statements, rather than one each.
  RV_ASSIGN(ReadGuard db, read_db(app));
  AppResult<MedicinePage> page = read_or_map(search_medicines(*db, window, query));
  end_read(std::move(db));
  return page;
}

AppResult<MedicinePage> list_medicines(AppState& app, const Actor& actor, const ListMedicinesArgs& args) {
  return query_medicines(app, actor, args.query);
}

AppResult<storage::StockSummary> stock_summary(AppState& app, const Actor& actor) {
  const ExpiryWindow window = expiry_window_dates();
  RV_ASSIGN(ReadGuard db, read_db(app));
  AppResult<storage::StockSummary> summary = read_or_map(storage::read_stock_summary(*db, window.today, window.horizon));
  end_read(std::move(db));
  if (summary && !actor_has_permission(actor, Permission::CostView)) summary->value_cost.reset();
  return summary;
}

}  // namespace rv::app
