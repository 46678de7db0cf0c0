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

// Barcode or SKU equal to the text as typed (?2); empty codes never match. The partial
// indexes' conditions are repeated so that both serve.
constexpr std::string_view kExactHitSql =
    "SELECT rowid FROM medicines WHERE barcode = ?2 AND barcode <> '' AND deleted_at IS NULL "
    "UNION ALL SELECT rowid FROM medicines WHERE sku = ?2 AND sku <> '' AND deleted_at IS NULL";

// Some batch has stock: one seek in the partial index batches_fefo, where the sum would walk
// every batch. Stock is the sum of positive quantities, so it is above 0 exactly then.
std::string in_stock_of(std::string_view medicine_id) {
  return fmt::format(
      "EXISTS (SELECT 1 FROM batches b WHERE b.medicine_id = {} AND b.qty_units > 0 AND b.deleted_at IS NULL)",
      medicine_id);
}

// One sort key of the search: an expression over `m` and how it orders.
struct SortKey {
  std::string expression;
  std::string_view direction;  // " DESC", " COLLATE NOCASE" or ""
};

// A search being assembled: numbered parameters, the conditions on `m`, the sort keys, and
// the full-text match (?3 when there is one).
struct SearchSql {
  std::vector<SqlValue> params;
  std::vector<std::string> conditions{"m.deleted_at IS NULL"};
  std::vector<SortKey> keys;
  // With text, the leading keys that are cheap for every match (code hit, name prefix,
  // active); the stock key after them is worked out only for the groups the page reaches.
  std::size_t grouped = 0;
  bool text = false;
  bool full_text = false;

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
  // "m.rowid AS rid, m.id AS mid, <key 0> AS k0, …" with `rank` standing for the full-text rank.
  std::string hit_columns(std::string_view rank) const {
    std::string out = "m.rowid AS rid, m.id AS mid";
    for (std::size_t i = 0; i < keys.size(); ++i) {
      out += fmt::format(", {} AS k{}", keys[i].expression == "rank" ? rank : keys[i].expression, i);
    }
    return out;
  }
  // Every medicine the search finds with its sort keys, each once: the full-text matches
  // joined to their rows, then the code hits the match did not find.
  std::string hits() const {
    if (!text) return fmt::format("SELECT {} FROM medicines m WHERE {}", hit_columns(""), where());
    std::string exact = fmt::format("SELECT {} FROM medicines m WHERE m.rowid IN ({}) AND {}",
                                    hit_columns("NULL"), kExactHitSql, where());
    if (!full_text) return exact;
    return fmt::format(
        "SELECT {} FROM (SELECT rowid AS rid, bm25(medicines_fts, 10.0, 3.0, 1.0) AS rank "
        "FROM medicines_fts WHERE medicines_fts MATCH ?3) f JOIN medicines m ON m.rowid = f.rid "
        "WHERE {} UNION ALL {} AND NOT EXISTS (SELECT 1 FROM medicines_fts "
        "WHERE medicines_fts MATCH ?3 AND rowid = m.rowid)",
        hit_columns("f.rank"), where(), exact);
  }
  // The sort keys over the gathered matches `h` (with text, the stock key is left to
  // take_page_in_groups between the grouped keys and the rest).
  std::string order() const {
    std::string out;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      out += fmt::format("{}h.k{}{}", i == 0 ? "" : ", ", i, keys[i].direction);
    }
    return out;
  }
  std::string group_keys(std::string_view alias) const {
    std::string out;
    for (std::size_t i = 0; i < grouped; ++i) out += fmt::format("{}{}k{}", i == 0 ? "" : ", ", alias, i);
    return out;
  }
  std::string group_order() const {
    std::string out;
    for (std::size_t i = 0; i < grouped; ++i) out += fmt::format("{}k{}{}", i == 0 ? "" : ", ", i, keys[i].direction);
    return out;
  }
  std::string group_match() const {
    std::string out;
    for (std::size_t i = 0; i < grouped; ++i) out += fmt::format(" AND w.k{0} = h.k{0}", i);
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
    s.text = true;
    s.bind(std::string(text));
    const std::string terms = storage::fts_match_expression(text, kMaxSearchTerms);
    s.full_text = !terms.empty();
    if (s.full_text) s.bind(terms);
    const int key = s.bind(domain::make_name_key(text));
    s.keys = {{"m.barcode = ?2", " DESC"},
              // Both keys hold only lower-case letters, digits and single spaces: a prefix
              // compare, which is much cheaper than LIKE over every match.
              {fmt::format("substr(m.name_key, 1, length(?{0})) = ?{0}", key), " DESC"},
              {"m.active", " DESC"}};
    s.grouped = s.keys.size();
    if (s.full_text) s.keys.push_back({"rank", ""});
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
      s.conditions.push_back(fmt::format("m.active = 1 AND NOT {}", in_stock_of("m.id")));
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
  s.keys.push_back({"m.name", " COLLATE NOCASE"});
  if (query.schedule) {
    const int p = s.bind(domain::schedule_text(*query.schedule));
    s.conditions.push_back(fmt::format("m.schedule = ?{}", p));
  }
  return s;
}

// The rows of one page in the order of their row ids; the computed columns (stock, prices)
// are worked out for these rows only.
storage::StorageResult<std::vector<storage::Medicine>> read_page_rows(storage::Db& db, const ExpiryWindow& window,
                                                                      const std::vector<std::int64_t>& rowids) {
  static const std::string sql = fmt::format(
      "SELECT {} FROM json_each(?2) AS p JOIN medicines m ON m.rowid = p.value ORDER BY p.key",
      storage::medicine_select_columns());
  std::string list = "[";
  for (const std::int64_t rowid : rowids) list += fmt::format("{}{}", list.size() > 1 ? "," : "", rowid);
  list += ']';
  RV_ASSIGN(storage::Stmt rows, db.prepare(sql));
  rows.bind(1, window.today).bind(2, list);
  return storage::collect_medicines(rows);
}

storage::StorageResult<std::int64_t> count_rows(storage::Db& db, const std::string& sql,
                                                const std::vector<SqlValue>& params) {
  RV_ASSIGN(storage::Stmt count, db.prepare(sql));
  bind_params(count, params);
  RV_ASSIGN(bool has_row, count.step());
  return has_row ? count.int64(0) : 0;
}

storage::StorageResult<bool> has_stock(storage::Db& db, const std::string& medicine_id) {
  static const std::string sql = "SELECT " + in_stock_of("?1");
  RV_ASSIGN(const std::int64_t stocked, db.query_int(sql, medicine_id));
  return stocked != 0;
}

// The page from the rows of the groups that reach it (rid, medicine id, the group's first
// position in the whole order, its size, the count of all matches), each group in its order
// without the stock: in a group, the medicines with stock come first. Answers the count.
storage::StorageResult<std::int64_t> take_page_in_groups(storage::Db& db, storage::Stmt& rows, std::int64_t limit,
                                                         std::int64_t offset, std::vector<std::int64_t>& page) {
  std::int64_t total = 0;
  RV_ASSIGN(bool has_row, rows.step());
  while (has_row && static_cast<std::int64_t>(page.size()) < limit) {
    const std::int64_t start = rows.int64(2);
    const std::int64_t size = rows.int64(3);
    total = rows.int64(4);
    // The group's places wanted: [from, to) counted from its first.
    const std::int64_t from = std::max<std::int64_t>(offset - start, 0);
    const std::int64_t to = offset + limit - start;
    std::vector<std::int64_t> stocked, empty;
    std::int64_t seen = 0;
    while (seen < size && has_row) {
      const std::int64_t rid = rows.int64(0);
      RV_ASSIGN(bool in_stock, has_stock(db, rows.text(1)));
      (in_stock ? stocked : empty).push_back(rid);
      ++seen;
      RV_ASSIGN(has_row, rows.step());
      if (static_cast<std::int64_t>(stocked.size()) >= to) break;
    }
    // Stopped early, the wanted places all hold medicines with stock; else the group was seen whole.
    if (static_cast<std::int64_t>(stocked.size()) < to) stocked.insert(stocked.end(), empty.begin(), empty.end());
    for (std::int64_t at = from; at < to && at < static_cast<std::int64_t>(stocked.size()); ++at) {
      page.push_back(stocked[static_cast<std::size_t>(at)]);
    }
    for (; seen < size && has_row; ++seen) {
      RV_ASSIGN(has_row, rows.step());
    }
  }
  return total;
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
  // Without text or a stock filter the list walks medicines_list in name order and counts
  // from it.
  const bool plain_list =
      !s.text && (query.filter == StockFilter::All || query.filter == StockFilter::Inactive);
  const std::string hits = s.hits();
  const int limit = s.bind(std::clamp<std::int64_t>(query.limit, 1, kMaxPage));
  const int offset = s.bind(std::max<std::int64_t>(query.offset, 0));
  MedicinePage page;
  std::vector<std::int64_t> rowids;
  if (plain_list) {
    RV_ASSIGN(page.total, count_rows(db, fmt::format("SELECT count(*) FROM medicines m WHERE {}", s.where()),
                                     s.params));
    RV_ASSIGN(storage::Stmt ids,
              db.prepare(fmt::format("SELECT m.rowid FROM medicines m WHERE {} ORDER BY m.name COLLATE NOCASE "
                                     "LIMIT ?{} OFFSET ?{}",
                                     s.where(), limit, offset)));
    bind_params(ids, s.params);
    while (true) {
      RV_ASSIGN(bool has_row, ids.step());
      if (!has_row) break;
      rowids.push_back(ids.int64(0));
    }
  } else {
    // One pass over the matches: they are gathered once with their sort keys, counted, and
    // only the page's row ids leave the statement.
    if (s.grouped == 0) {
      RV_ASSIGN(storage::Stmt ids,
                db.prepare(fmt::format("WITH hit AS MATERIALIZED ({}) SELECT rid, (SELECT count(*) FROM hit) "
                                       "FROM hit h ORDER BY {} LIMIT ?{} OFFSET ?{}",
                                       hits, s.order(), limit, offset)));
      bind_params(ids, s.params);
      while (true) {
        RV_ASSIGN(bool has_row, ids.step());
        if (!has_row) break;
        rowids.push_back(ids.int64(0));
        page.total = ids.int64(1);
      }
    } else {
      // With text, only the groups of equal leading keys that the page reaches leave the
      // statement, each in its order without the stock; the stock is looked up row by row
      // until the page is full (a letter or two matches much of the master).
      RV_ASSIGN(storage::Stmt ids,
                db.prepare(fmt::format(
                    "WITH hit AS MATERIALIZED ({0}), "
                    "grp AS (SELECT {1}, count(*) AS n FROM hit GROUP BY {1}), "
                    "run AS (SELECT {1}, n, sum(n) OVER (ORDER BY {2} ROWS UNBOUNDED PRECEDING) - n AS start FROM grp), "
                    "want AS (SELECT {1}, n, start FROM run WHERE start < ?{4} + ?{5} AND start + n > ?{5}) "
                    "SELECT h.rid, h.mid, w.start, w.n, (SELECT count(*) FROM hit) FROM hit h JOIN want w ON 1{3} "
                    "ORDER BY {6}",
                    hits, s.group_keys(""), s.group_order(), s.group_match(), limit, offset, s.order())));
      bind_params(ids, s.params);
      RV_ASSIGN(page.total, take_page_in_groups(db, ids, std::clamp<std::int64_t>(query.limit, 1, kMaxPage),
                                                std::max<std::int64_t>(query.offset, 0), rowids));
    }
  }
  if (!plain_list && rowids.empty() && query.offset > 0) {
    // A page past the end still answers how many there are.
    RV_ASSIGN(page.total, count_rows(db, fmt::format("WITH hit AS ({}) SELECT count(*) FROM hit", hits), s.params));
  }
  if (!rowids.empty()) {
    RV_ASSIGN(page.rows, read_page_rows(db, window, rowids));
  }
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
