#include "storage/medicines/medicine_search_store.hpp"

#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "domain/checks.hpp"
#include "domain/try.hpp"
#include "storage/row_layout.hpp"
#include "storage/row_reads.hpp"
#include "storage/medicines/medicine_store.hpp"
#include "storage/medicines/medicine_text_search.hpp"
#include "storage/medicines/stock_filter_pages.hpp"

namespace rv::storage {

// The rows read here; a namespace of their own keeps the short kind names out of the file.
namespace search_rows {
using namespace row;

struct ListedRow {
  std::int64_t rowid = 0;
  std::int64_t total = 0;
};
constexpr auto listed_row(std::string_view rowid_sql, std::string_view total_sql) {
  return row_layout(col<I64>(rowid_sql, &ListedRow::rowid), col<I64>(total_sql, &ListedRow::total));
}
constexpr auto kPlainListed = listed_row("m.rowid", "0");
constexpr auto kListed = listed_row("rid", "(SELECT count(*) FROM hit)");

}  // namespace search_rows

namespace {

// One sort key of a list without text: an expression over `m` and how it orders.
struct ListSortKey {
  std::string expression;
  std::string_view direction;  // " DESC", " COLLATE NOCASE" or ""
};

// A search without text: the medicines `m` it starts from, `conditions` on them with their
// parameters (?1 today first), the sort keys, and whether it is the plain list (no stock filter)
// that walks medicines_list.
struct ListQuery {
  std::string from;
  std::string conditions;
  std::vector<SqlValue> params;
  std::vector<ListSortKey> keys;
  bool plain = false;
  std::int64_t limit = 1;
  std::int64_t offset = 0;
};

StorageResult<std::int64_t> count_listed(Db& db, const std::string& sql, const std::vector<SqlValue>& params) {
  RV_ASSIGN(Stmt count, db.prepare(sql));
  bind_search_params(count, params);
  return first_int_or_zero(count);
}

// The plain list walks medicines_list in name order and counts from it; a filtered one
// gathers its matches once with their sort keys, counts them, and only the page's row ids
// leave the statement. A page past the end still answers the total.
StorageResult<RowIdPage> find_list_page(Db& db, const ListQuery& query) {
  std::string columns = "m.rowid AS rid";
  std::string order;
  for (std::size_t i = 0; i < query.keys.size(); ++i) {
    columns += fmt::format(", {} AS k{}", query.keys[i].expression, i);
    order += fmt::format("{}h.k{}{}", i == 0 ? "" : ", ", i, query.keys[i].direction);
  }
  const std::string hits = fmt::format("SELECT {} FROM {} WHERE {}", columns, query.from, query.conditions);
  std::vector<SqlValue> params = query.params;
  params.emplace_back(query.limit);
  const std::size_t limit_at = params.size();
  params.emplace_back(query.offset);
  const std::size_t offset_at = params.size();

  RowIdPage page;
  if (query.plain) {
    RV_ASSIGN(page.total, count_listed(db, fmt::format("SELECT count(*) FROM medicines m WHERE {}", query.conditions),
                                       params));
  }
  const auto& listed = query.plain ? search_rows::kPlainListed : search_rows::kListed;
  RV_ASSIGN(Stmt ids, db.prepare(query.plain ? fmt::format("SELECT {} FROM medicines m WHERE {} ORDER BY "
                                                           "m.name COLLATE NOCASE LIMIT ?{} OFFSET ?{}",
                                                           row::select_list(listed), query.conditions, limit_at,
                                                           offset_at)
                                             : fmt::format("WITH hit AS MATERIALIZED ({}) SELECT {} FROM hit h "
                                                           "ORDER BY {} LIMIT ?{} OFFSET ?{}",
                                                           hits, row::select_list(listed), order, limit_at,
                                                           offset_at)));
  bind_search_params(ids, params);
  while (true) {
    RV_ASSIGN(auto found, next_row(ids, row::row_reader(listed)));
    if (!found) break;
    page.rowids.push_back(found->rowid);
    if (!query.plain) page.total = found->total;
  }
  if (!query.plain && page.rowids.empty() && query.offset > 0) {
    RV_ASSIGN(page.total, count_listed(db, fmt::format("WITH hit AS ({}) SELECT count(*) FROM hit", hits), params));
  }
  return page;
}

// The medicines with these row ids, in this order, with their stock and prices as of `today`;
// the computed columns are worked out for these rows only.
StorageResult<std::vector<Medicine>> read_medicines_in_order(Db& db, std::string_view today,
                                                             const std::vector<std::int64_t>& rowids) {
  RV_ASSIGN(Stmt rows, db.prepare(medicine_rows_in_list_order_sql()));
  rows.bind(1, today).bind(2, fmt::format("[{}]", fmt::join(rowids, ",")));
  return collect_medicines(rows);
}

// A search's statements being assembled: numbered parameters, the conditions on `m`, and the
// sort keys of a search without text.
struct SearchSql {
  std::string from = "medicines m";  // of a list without text
  std::vector<SqlValue> params;
  std::vector<std::string> conditions{"m.deleted_at IS NULL"};
  std::vector<ListSortKey> keys;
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

SearchSql search_sql(const MedicineSearch& search) {
  SearchSql s;
  s.bind(search.today);
  const bool text = !search.text.empty();
  if (text) {
    s.bind(search.text);
    s.terms = fts_match_expression(search.text, search.max_words);
    s.name_key = domain::make_name_key(search.text);
  }
  if (search.filter == MedicineStockFilter::Inactive) {
    s.conditions.emplace_back("m.active = 0");
  } else if (!text) {
    s.conditions.emplace_back("m.active = 1");
  }
  // Without text a filter's list starts from the medicines it keeps, found from the kept stock
  // or the batches' expiry index, each looked up in medicines_stock, which holds all the list
  // reads of it; with text each match is tested.
  const auto start_from = [&](std::string_view kept, std::string_view id) {
    s.from = fmt::format("{} CROSS JOIN medicines m INDEXED BY medicines_stock ON m.active = 1 AND m.id = {}", kept, id);
  };
  const auto batches_expiring = [](std::string_view window) {
    return fmt::format("(SELECT DISTINCT b.medicine_id AS id FROM batches b WHERE b.qty_units > 0 "
                       "AND b.deleted_at IS NULL AND {}) e",
                       window);
  };
  switch (search.filter) {
    case MedicineStockFilter::Low:
      if (text) {
        s.conditions.emplace_back("m.active = 1 AND (SELECT k.low FROM medicine_stock k WHERE k.medicine_id = m.id) = 1");
      } else {
        start_from("medicine_stock k INDEXED BY medicine_stock_low", "k.medicine_id");
        s.conditions.emplace_back("k.low = 1");
      }
      break;
    case MedicineStockFilter::Out:
      if (text) {
        s.conditions.emplace_back("m.active = 1 AND (SELECT k.units FROM medicine_stock k WHERE k.medicine_id = m.id) = 0");
      } else {
        start_from("medicine_stock k INDEXED BY medicine_stock_out", "k.medicine_id");
        s.conditions.emplace_back("k.units = 0");
      }
      break;
    case MedicineStockFilter::Expiring: {
      const std::string window = fmt::format("b.expiry >= ?1 AND b.expiry <= ?{}", s.bind(search.horizon));
      if (text) {
        s.conditions.push_back(fmt::format(
            "EXISTS (SELECT 1 FROM batches b WHERE b.medicine_id = m.id AND b.deleted_at IS NULL "
            "AND b.qty_units > 0 AND {})",
            window));
      } else {
        start_from(batches_expiring(window), "e.id");
      }
      break;
    }
    case MedicineStockFilter::Expired:
      if (text) {
        s.conditions.emplace_back(
            "EXISTS (SELECT 1 FROM batches b WHERE b.medicine_id = m.id AND b.deleted_at IS NULL "
            "AND b.qty_units > 0 AND b.expiry < ?1)");
      } else {
        start_from(batches_expiring("b.expiry < ?1"), "e.id");
      }
      break;
    case MedicineStockFilter::All:
    case MedicineStockFilter::Inactive:
      break;
  }
  if (!text && (search.filter == MedicineStockFilter::Expiring || search.filter == MedicineStockFilter::Expired)) {
    s.keys.push_back({std::string(medicine_nearest_expiry_sql()), ""});
  }
  if (!text) s.keys.push_back({"m.name", " COLLATE NOCASE"});
  // Medicines of one name (and expiry) in the order they were added, whatever the way in.
  if (!text && s.from != "medicines m") s.keys.push_back({"m.rowid", ""});
  if (search.schedule) {
    const int p = s.bind(domain::schedule_text(*search.schedule));
    s.conditions.push_back(fmt::format("m.schedule = ?{}", p));
  }
  return s;
}

}  // namespace

StorageResult<MedicineSearchPage> search_medicine_page(Db& db, const MedicineSearch& search) {
  SearchSql s = search_sql(search);
  RowIdPage found;
  if (!search.text.empty()) {
    const bool live_only = search.filter == MedicineStockFilter::All && !search.schedule;
    RV_ASSIGN(found, find_text_page(db, {s.where(), s.params, s.terms, s.name_key, live_only, search.limit,
                                         search.offset}));
  } else if (!search.schedule && search.filter != MedicineStockFilter::All &&
             search.filter != MedicineStockFilter::Inactive) {
    RV_ASSIGN(found, find_stock_filter_page(db, {search.filter, search.today, search.horizon, search.limit,
                                                 search.offset}));
  } else {
    const bool plain = search.filter == MedicineStockFilter::All || search.filter == MedicineStockFilter::Inactive;
    RV_ASSIGN(found, find_list_page(db, {s.from, s.where(), s.params, s.keys, plain, search.limit, search.offset}));
  }
  MedicineSearchPage page;
  page.total = found.total;
  if (!found.rowids.empty()) {
    RV_ASSIGN(page.rows, read_medicines_in_order(db, search.today, found.rowids));
  }
  return page;
}

}  // namespace rv::storage
