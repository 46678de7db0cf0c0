#include "storage/medicines/medicine_text_search.hpp"

#include <algorithm>
#include <functional>
#include <map>
#include <tuple>

#include <fmt/ranges.h>

#include "domain/try.hpp"
#include "storage/row_layout.hpp"
#include "storage/row_reads.hpp"

namespace rv::storage {

// The rows read here; a namespace of their own keeps the short kind names out of the file.
namespace search_rows {
using namespace row;

struct RankedRow {
  std::int64_t rowid = 0;
  double rank = 0;
};
constexpr auto kRanked = row_layout(col<I64>("rowid", &RankedRow::rowid),
                                    col<Real>("bm25(medicines_fts, 10.0, 3.0, 1.0)", &RankedRow::rank));

struct CodeRow {
  std::int64_t rowid = 0;
  bool code = false;
  std::int64_t active = 0;
};
constexpr auto kCode = row_layout(col<I64>("m.rowid", &CodeRow::rowid), col<Bool>("m.barcode = ?2", &CodeRow::code),
                                  col<I64>("m.active", &CodeRow::active));

struct QualifiedRow {
  std::int64_t rowid = 0;
  std::int64_t active = 0;
};
constexpr auto kQualified =
    row_layout(col<I64>("m.rowid", &QualifiedRow::rowid), col<I64>("m.active", &QualifiedRow::active));

struct PlaceRow {
  std::int64_t at = 0;
};
// The place of a row: its row id or its key in the JSON array.
constexpr auto place_row(std::string_view at_sql) { return row_layout(col<I64>(at_sql, &PlaceRow::at)); }
constexpr auto kPrefixed = place_row("rowid");
constexpr auto kStocked = place_row("p.key");

struct NamedRow {
  std::int64_t at = 0;
  std::string name;
  std::string id;
};
constexpr auto named_row(std::string_view at_sql, std::string_view name_sql, std::string_view id_sql) {
  return row_layout(col<I64>(at_sql, &NamedRow::at), col<Text>(name_sql, &NamedRow::name),
                    col<Text>(id_sql, &NamedRow::id));
}
constexpr auto kPrefixedNamed = named_row("rowid", "name", "id");
constexpr auto kNamed = named_row("p.key", "m.name", "m.id");

// A deleted medicine, or a live one not plainly switched on. The layout gives the columns of
// the deleted ones; the other arms of the union select 0 and active in their places.
struct ExceptionRow {
  std::int64_t rowid = 0;
  bool deleted = false;
  std::int64_t active = 0;
};
constexpr auto kException = row_layout(col<I64>("rowid", &ExceptionRow::rowid), col<Bool>("1", &ExceptionRow::deleted),
                                       col<I64>("0", &ExceptionRow::active));

}  // namespace search_rows

namespace {

// Barcode or SKU equal to the text as typed (?2); empty codes never match. The partial
// indexes' conditions are repeated so that both serve.
constexpr std::string_view kExactHitSql =
    "SELECT rowid FROM medicines WHERE barcode = ?2 AND barcode <> '' AND deleted_at IS NULL "
    "UNION ALL SELECT rowid FROM medicines WHERE sku = ?2 AND sku <> '' AND deleted_at IS NULL";

// Below one match in this many master rows, each match's row is looked up; above it, one
// walk over an index of the master is cheaper than the lookups.
constexpr std::int64_t kLookupsPerWalk = 32;
constexpr std::int64_t kMaxRowIdTable = 4'000'000;
// Up to this many hits the name-key range reads each one's name and id with it; above, only
// the few the page reaches are read.
constexpr std::int64_t kNamedPrefixHits = 1024;

// One match with what orders it.
struct Hit {
  std::int64_t rowid = 0;
  double rank = 0;
  bool ranked = false;     // the full-text index found it (a code hit alone has no rank)
  bool qualifies = false;  // live and through every condition
  bool code = false;       // its barcode is the text
  bool prefix = false;     // its name key starts with the text's
  std::int64_t active = 0;
  std::int32_t text = -1;  // its name and id in the search's HitTexts; -1 until read
};

// A hit's name, folded as NOCASE compares it, and its id; kept beside the hits so that
// sorting thousands of them moves no strings.
struct HitText {
  std::string name;
  std::string id;
};
using HitTexts = std::vector<HitText>;

// The leading keys, all descending.
using GroupKey = std::tuple<bool, bool, std::int64_t>;
GroupKey group_of(const Hit& h) { return {h.code, h.prefix, h.active}; }

// `hits` sorted by row id.
Hit* find_hit(std::vector<Hit>& hits, std::int64_t rowid) {
  auto at = std::lower_bound(hits.begin(), hits.end(), rowid, [](const Hit& h, std::int64_t r) { return h.rowid < r; });
  return at != hits.end() && at->rowid == rowid ? &*at : nullptr;
}

template <class Pred>
std::string rowids_where(const std::vector<Hit>& hits, Pred pred) {
  std::vector<std::int64_t> ids;
  for (const Hit& h : hits) {
    if (pred(h)) ids.push_back(h.rowid);
  }
  return fmt::format("[{}]", fmt::join(ids, ","));
}

// Every full-text match with its rank (a lower one is better), by row id.
StorageResult<std::vector<Hit>> full_text_hits(Db& db, const std::string& terms) {
  std::vector<Hit> hits;
  if (terms.empty()) return hits;
  static const std::string sql = fmt::format("SELECT {} FROM medicines_fts WHERE medicines_fts MATCH ?1",
                                             row::select_list(search_rows::kRanked));
  RV_ASSIGN(Stmt stmt, db.prepare(sql));
  stmt.bind(1, terms);
  while (true) {
    RV_ASSIGN(auto found, next_row(stmt, row::row_reader(search_rows::kRanked)));
    if (!found) break;
    hits.push_back({.rowid = found->rowid, .rank = found->rank, .ranked = true});
  }
  if (!std::is_sorted(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.rowid < b.rowid; })) {
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.rowid < b.rowid; });
  }
  return hits;
}

// The medicines whose barcode or SKU is the text and that pass the conditions; those the
// full-text index did not find join the hits.
StorageResult<void> add_code_hits(Db& db, const TextQuery& query, std::vector<Hit>& hits) {
  RV_ASSIGN(Stmt stmt, db.prepare(fmt::format("SELECT {} FROM medicines m WHERE m.rowid IN ({}) AND {}",
                                              row::select_list(search_rows::kCode), kExactHitSql, query.conditions)));
  bind_search_params(stmt, query.params);
  std::vector<Hit> unranked;
  while (true) {
    RV_ASSIGN(auto found, next_row(stmt, row::row_reader(search_rows::kCode)));
    if (!found) break;
    Hit* hit = find_hit(hits, found->rowid);
    if (hit == nullptr) hit = &unranked.emplace_back(Hit{.rowid = found->rowid});
    hit->qualifies = true;
    hit->code = found->code;
    hit->active = found->active;
  }
  if (unranked.empty()) return {};
  hits.insert(hits.end(), unranked.begin(), unranked.end());
  std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.rowid < b.rowid; });
  return {};
}

// Without other conditions nearly every match qualifies and is switched on: the few deleted
// and switched-off medicines are read from their indexes and the rest of the hits marked.
// Read only while they cost less than `budget` lookups; answers whether the hits were marked.
StorageResult<bool> qualify_all_but_exceptions(Db& db, std::vector<Hit>& hits, std::int64_t budget) {
  static const std::string sql = fmt::format(
      "SELECT {} FROM medicines WHERE deleted_at IS NOT NULL "
      "UNION ALL SELECT rowid, 0, active FROM medicines "
      "WHERE deleted_at IS NULL AND active < 1 "
      "UNION ALL SELECT rowid, 0, active FROM medicines "
      "WHERE deleted_at IS NULL AND active > 1 LIMIT ?1",
      row::select_list(search_rows::kException));
  RV_ASSIGN(Stmt stmt, db.prepare(sql));
  stmt.bind(1, budget + 1);
  RV_ASSIGN(const std::vector<search_rows::ExceptionRow> exceptions,
            collect_rows(stmt, row::row_reader(search_rows::kException)));
  if (static_cast<std::int64_t>(exceptions.size()) > budget) return false;
  for (Hit& h : hits) {
    h.qualifies = true;
    h.active = 1;
  }
  for (const search_rows::ExceptionRow& e : exceptions) {
    if (Hit* hit = find_hit(hits, e.rowid)) {
      if (e.deleted) hit->qualifies = false;
      hit->active = e.active;
    }
  }
  return true;
}

// Marks the full-text matches that are live and pass the conditions, with their active flag:
// from the exceptions when there are no other conditions and those are few; else by one walk
// over the master's index when the matches are many, or row by row.
StorageResult<void> qualify_hits(Db& db, const TextQuery& query, std::vector<Hit>& hits) {
  if (hits.empty()) return {};
  if (query.live_only) {
    RV_ASSIGN(bool marked,
              qualify_all_but_exceptions(db, hits, static_cast<std::int64_t>(hits.size()) * kLookupsPerWalk));
    if (marked) return {};
  }
  RV_ASSIGN(const std::int64_t master, db.query_int("SELECT coalesce(max(rowid), 0) FROM medicines"));
  const bool walk = static_cast<std::int64_t>(hits.size()) * kLookupsPerWalk > master;
  std::vector<SqlValue> params = query.params;
  std::string sql;
  if (walk) {
    sql = fmt::format("SELECT {} FROM medicines m WHERE {}", row::select_list(search_rows::kQualified),
                      query.conditions);
  } else {
    params.emplace_back(rowids_where(hits, [](const Hit& h) { return !h.qualifies; }));
    sql = fmt::format("SELECT {} FROM json_each(?{}) AS p JOIN medicines m ON m.rowid = p.value WHERE {}",
                      row::select_list(search_rows::kQualified), params.size(), query.conditions);
  }
  RV_ASSIGN(Stmt stmt, db.prepare(sql));
  bind_search_params(stmt, params);
  // A walk meets every row of the master, so each finds its hit by row id at once, through
  // a table over the hits' span unless that is far too wide.
  const std::int64_t first = hits.front().rowid;
  const std::int64_t span = hits.back().rowid - first + 1;
  std::vector<std::int32_t> at;
  if (walk && span <= kMaxRowIdTable) {
    at.assign(static_cast<std::size_t>(span), -1);
    for (std::size_t i = 0; i < hits.size(); ++i) {
      at[static_cast<std::size_t>(hits[i].rowid - first)] = static_cast<std::int32_t>(i);
    }
  }
  const auto locate = [&](std::int64_t rowid) -> Hit* {
    if (at.empty()) return find_hit(hits, rowid);
    if (rowid < first || rowid - first >= span) return nullptr;
    const std::int32_t i = at[static_cast<std::size_t>(rowid - first)];
    return i < 0 ? nullptr : &hits[static_cast<std::size_t>(i)];
  };
  while (true) {
    RV_ASSIGN(auto found, next_row(stmt, row::row_reader(search_rows::kQualified)));
    if (!found) break;
    if (Hit* hit = locate(found->rowid)) {
      hit->qualifies = true;
      hit->active = found->active;
    }
  }
  return {};
}

// A name as SQLite's NOCASE compares it: ASCII letters folded; the folded texts then compare
// byte by byte, as std::string does.
std::string fold_nocase(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  }
  return folded;
}

// Marks the hits whose name key starts with the text's from the range of medicines_name_prefix
// alone; with few hits their names and ids too, which the order and the stock need. An empty
// key starts every name.
StorageResult<void> mark_name_prefixes(Db& db, const std::string& key, std::vector<Hit>& hits, HitTexts& texts) {
  if (key.empty()) {
    for (Hit& h : hits) h.prefix = true;
    return {};
  }
  const bool named = static_cast<std::int64_t>(hits.size()) <= kNamedPrefixHits;
  // Every key holds only characters below 0x7f, so the range is exactly the keys that
  // start with this one. The index's condition is repeated so that it serves.
  static constexpr std::string_view range =
      "FROM medicines INDEXED BY medicines_name_prefix "
      "WHERE deleted_at IS NULL AND name_key >= ?1 AND name_key < ?1 || char(127)";
  if (named) {
    static const std::string sql = fmt::format("SELECT {} {}", row::select_list(search_rows::kPrefixedNamed), range);
    RV_ASSIGN(Stmt stmt, db.prepare(sql));
    stmt.bind(1, key);
    while (true) {
      RV_ASSIGN(auto found, next_row(stmt, row::row_reader(search_rows::kPrefixedNamed)));
      if (!found) break;
      Hit* hit = find_hit(hits, found->at);
      if (hit == nullptr) continue;
      hit->prefix = true;
      hit->text = static_cast<std::int32_t>(texts.size());
      texts.push_back({fold_nocase(found->name), std::move(found->id)});
    }
    return {};
  }
  static const std::string sql = fmt::format("SELECT {} {}", row::select_list(search_rows::kPrefixed), range);
  RV_ASSIGN(Stmt stmt, db.prepare(sql));
  stmt.bind(1, key);
  while (true) {
    RV_ASSIGN(auto found, next_row(stmt, row::row_reader(search_rows::kPrefixed)));
    if (!found) break;
    if (Hit* hit = find_hit(hits, found->at)) hit->prefix = true;
  }
  return {};
}

bool same_rank(const Hit& a, const Hit& b) { return a.ranked == b.ranked && (!a.ranked || a.rank == b.rank); }

// The names and ids of the hits in [begin, end) that the name-key range did not give.
StorageResult<void> read_names(Db& db, std::vector<Hit>& group, std::size_t begin, std::size_t end,
                               HitTexts& texts) {
  std::vector<std::int64_t> rowids;
  std::vector<std::size_t> at;
  for (std::size_t i = begin; i < end; ++i) {
    if (group[i].text < 0) {
      rowids.push_back(group[i].rowid);
      at.push_back(i);
    }
  }
  if (rowids.empty()) return {};
  static const std::string sql = fmt::format("SELECT {} FROM json_each(?1) AS p JOIN medicines m ON m.rowid = p.value",
                                             row::select_list(search_rows::kNamed));
  RV_ASSIGN(Stmt stmt, db.prepare(sql));
  stmt.bind(1, fmt::format("[{}]", fmt::join(rowids, ",")));
  while (true) {
    RV_ASSIGN(auto found, next_row(stmt, row::row_reader(search_rows::kNamed)));
    if (!found) break;
    group[at[static_cast<std::size_t>(found->at)]].text = static_cast<std::int32_t>(texts.size());
    texts.push_back({fold_nocase(found->name), std::move(found->id)});
  }
  return {};
}

// Which of the hits in [begin, end) have stock: one seek each in batches_fefo, in one statement.
StorageResult<std::vector<bool>> stock_of(Db& db, const std::vector<Hit>& group, std::size_t begin, std::size_t end,
                                          const HitTexts& texts) {
  std::string ids = "[";
  for (std::size_t i = begin; i < end; ++i) ids += fmt::format("{}\"{}\"", i == begin ? "" : ",", texts[static_cast<std::size_t>(group[i].text)].id);
  ids += ']';
  static const std::string sql = fmt::format("SELECT {} FROM json_each(?1) AS p WHERE {}",
                                             row::select_list(search_rows::kStocked), in_stock_of("p.value"));
  RV_ASSIGN(Stmt stmt, db.prepare(sql));
  stmt.bind(1, ids);
  std::vector<bool> stocked(end - begin, false);
  while (true) {
    RV_ASSIGN(auto found, next_row(stmt, row::row_reader(search_rows::kStocked)));
    if (!found) break;
    stocked[static_cast<std::size_t>(found->at)] = true;
  }
  return stocked;
}

// Places [from, to) of one group (its hits ordered by rank), where the hits with stock come
// first. Whole runs of tied ranks are ordered by name as the walk reaches them; the stock is
// read a window at a time, in that order, until those places are known.
StorageResult<void> take_from_group(Db& db, std::vector<Hit>& group, HitTexts& texts, std::int64_t from,
                                    std::int64_t to, std::vector<std::int64_t>& page) {
  std::vector<std::int64_t> stocked, empty;
  std::size_t at = 0, ordered = 0;
  std::size_t window = static_cast<std::size_t>(std::max<std::int64_t>(to, 8)) + 8;
  while (at < group.size() && static_cast<std::int64_t>(stocked.size()) < to) {
    const std::size_t end = std::min(group.size(), at + window);
    if (ordered < end) {
      std::size_t runs_end = end;
      while (runs_end < group.size() && same_rank(group[runs_end - 1], group[runs_end])) ++runs_end;
      RV_TRY(read_names(db, group, ordered, runs_end, texts));
      while (ordered < runs_end) {
        std::size_t run_end = ordered + 1;
        while (run_end < runs_end && same_rank(group[run_end], group[ordered])) ++run_end;
        std::sort(group.begin() + static_cast<std::ptrdiff_t>(ordered), group.begin() + static_cast<std::ptrdiff_t>(run_end),
                  [&](const Hit& a, const Hit& b) {
                    const std::string& a_name = texts[static_cast<std::size_t>(a.text)].name;
                    const std::string& b_name = texts[static_cast<std::size_t>(b.text)].name;
                    return std::tie(a_name, a.rowid) < std::tie(b_name, b.rowid);
                  });
        ordered = run_end;
      }
    }
    RV_ASSIGN(const std::vector<bool> in_stock, stock_of(db, group, at, end, texts));
    for (std::size_t i = at; i < end && static_cast<std::int64_t>(stocked.size()) < to; ++i) {
      (in_stock[i - at] ? stocked : empty).push_back(group[i].rowid);
    }
    at = end;
    window *= 2;
  }
  // Stopped early, the wanted places all hold medicines with stock; else the group was seen whole.
  if (static_cast<std::int64_t>(stocked.size()) < to) stocked.insert(stocked.end(), empty.begin(), empty.end());
  for (std::int64_t place = from; place < to && place < static_cast<std::int64_t>(stocked.size()); ++place) {
    page.push_back(stocked[static_cast<std::size_t>(place)]);
  }
  return {};
}

}  // namespace

StorageResult<RowIdPage> find_text_page(Db& db, const TextQuery& query) {
  RV_ASSIGN(std::vector<Hit> hits, full_text_hits(db, query.terms));
  RV_TRY(add_code_hits(db, query, hits));
  RV_TRY(qualify_hits(db, query, hits));
  std::erase_if(hits, [](const Hit& h) { return !h.qualifies; });
  HitTexts texts;
  RV_TRY(mark_name_prefixes(db, query.name_key, hits, texts));

  RowIdPage page;
  page.total = static_cast<std::int64_t>(hits.size());
  std::map<GroupKey, std::int64_t, std::greater<>> sizes;
  for (const Hit& h : hits) ++sizes[group_of(h)];
  std::int64_t start = 0;
  for (const auto& [key, size] : sizes) {
    const std::int64_t end = start + size;
    if (start < query.offset + query.limit && end > query.offset) {
      std::vector<Hit> group;
      group.reserve(static_cast<std::size_t>(size));
      for (const Hit& h : hits) {
        if (group_of(h) == key) group.push_back(h);
      }
      // No rank first, as SQL orders a null; ties by row id until names are needed.
      std::sort(group.begin(), group.end(), [](const Hit& a, const Hit& b) {
        return std::tuple(a.ranked, a.rank, a.rowid) < std::tuple(b.ranked, b.rank, b.rowid);
      });
      RV_TRY(take_from_group(db, group, texts, std::max<std::int64_t>(query.offset - start, 0),
                             query.offset + query.limit - start, page.rowids));
    }
    start = end;
  }
  return page;
}

}  // namespace rv::storage
