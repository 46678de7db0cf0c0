#include "storage/medicines/stock_filter_pages.hpp"

#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "domain/try.hpp"
#include "storage/row_reads.hpp"

namespace rv::storage {
namespace {

using IdSet = std::unordered_set<std::string>;

// A medicine of a list looked up by its id in medicines_stock, which holds all the list reads
// of it: whether it is live and switched on, its name and its row id.
constexpr std::string_view kListedMedicine =
    "CROSS JOIN medicines m INDEXED BY medicines_stock ON m.active = 1 AND m.id = {} WHERE m.deleted_at IS NULL";

// The switched-off and deleted medicines, which are few.
constexpr std::string_view kGoneSql =
    "SELECT id FROM medicines INDEXED BY medicines_gone WHERE deleted_at IS NOT NULL OR active = 0";

StorageResult<std::vector<std::int64_t>> collect_rowids(Stmt& stmt) {
  return collect_rows(stmt, [](const Stmt& row) -> StorageResult<std::int64_t> { return row.int64(0); });
}

StorageResult<IdSet> collect_ids(Stmt& stmt) {
  IdSet ids;
  while (true) {
    RV_ASSIGN(bool more, stmt.step());
    if (!more) return ids;
    ids.insert(stmt.text(0));
  }
}

// Low and out: the kept count; the page either from a walk of the medicines in name order that
// stops at it (when the matches are common enough that the walk is short) or from the matches
// themselves, put in order.
StorageResult<RowIdPage> low_or_out_page(Db& db, const StockFilterQuery& query) {
  const bool low = query.filter == MedicineStockFilter::Low;
  RV_ASSIGN(auto kept, db.query_row(low ? "SELECT low, medicines FROM stock_figures"
                                        : "SELECT out, medicines FROM stock_figures"));
  if (!kept) return std::unexpected(Db::no_row_error());
  RowIdPage page;
  page.total = kept->int64(0);
  const std::int64_t medicines = kept->int64(1);
  if (page.total == 0 || query.offset >= page.total) return page;
  const std::string_view condition = low ? "k.low = 1" : "k.units = 0";
  // A walk in name order meets a match every medicines ÷ total medicines, on average.
  const bool walk = (query.offset + query.limit) * medicines / page.total < page.total;
  const std::string sql =
      walk ? fmt::format("SELECT m.rowid FROM medicines m INDEXED BY medicines_list JOIN medicine_stock k "
                         "ON k.medicine_id = m.id WHERE m.deleted_at IS NULL AND m.active = 1 AND {} "
                         "ORDER BY m.name COLLATE NOCASE, m.rowid LIMIT ?1 OFFSET ?2",
                         condition)
           : fmt::format("SELECT m.rowid FROM medicine_stock k INDEXED BY {} {} AND {} "
                         "ORDER BY m.name COLLATE NOCASE, m.rowid LIMIT ?1 OFFSET ?2",
                         low ? "medicine_stock_low" : "medicine_stock_out",
                         fmt::format(fmt::runtime(kListedMedicine), "k.medicine_id"), condition);
  RV_ASSIGN(Stmt stmt, db.prepare(sql));
  stmt.bind_all(query.limit, query.offset);
  RV_ASSIGN(page.rowids, collect_rowids(stmt));
  return page;
}

// Expired: every medicine with a nearest expiry before today, less the gone ones; the page from
// a walk in nearest-expiry order that stops at it.
StorageResult<RowIdPage> expired_page(Db& db, const StockFilterQuery& query) {
  RowIdPage page;
  RV_ASSIGN(const std::int64_t nearest_before,
            db.query_int("SELECT count(*) FROM medicine_stock INDEXED BY medicine_stock_nearest WHERE nearest < ?1",
                         query.today));
  RV_ASSIGN(const std::int64_t gone,
            db.query_int(fmt::format("SELECT count(*) FROM ({}) g CROSS JOIN medicine_stock k ON k.medicine_id = g.id "
                                     "WHERE k.nearest < ?1",
                                     kGoneSql),
                         query.today));
  page.total = nearest_before - gone;
  RV_ASSIGN(Stmt stmt, db.prepare(fmt::format(
                           "SELECT m.rowid FROM medicine_stock k INDEXED BY medicine_stock_nearest {} AND k.nearest < ?1 "
                           "ORDER BY k.nearest, m.name COLLATE NOCASE, m.rowid LIMIT ?2 OFFSET ?3",
                           fmt::format(fmt::runtime(kListedMedicine), "k.medicine_id"))));
  stmt.bind_all(query.today, query.limit, query.offset);
  RV_ASSIGN(page.rowids, collect_rowids(stmt));
  return page;
}

// Expiring: the medicines of the batches in the window, less the gone ones. Their order starts
// with those that also hold expired stock, so the medicines are walked in nearest-expiry order
// and the window's taken until the page is reached and its last nearest expiry is over; only
// those are put in order by name.
StorageResult<RowIdPage> expiring_page(Db& db, const StockFilterQuery& query) {
  RV_ASSIGN(IdSet window, medicines_expiring(db, query.today, query.horizon));
  RV_ASSIGN(Stmt gone_stmt, db.prepare(kGoneSql));
  RV_ASSIGN(const IdSet gone, collect_ids(gone_stmt));
  for (const std::string& id : gone) window.erase(id);
  RowIdPage page;
  page.total = static_cast<std::int64_t>(window.size());
  if (query.offset >= page.total) return page;

  RV_ASSIGN(Stmt walk, db.prepare("SELECT medicine_id, nearest FROM medicine_stock INDEXED BY medicine_stock_nearest "
                                  "WHERE nearest <= ?1 ORDER BY nearest"));
  walk.bind(1, query.horizon);
  std::vector<std::string> reached;
  std::string last_nearest;
  while (true) {
    RV_ASSIGN(bool more, walk.step());
    if (!more) break;
    const std::string nearest = walk.text(1);
    if (std::ssize(reached) >= query.offset + query.limit && nearest != last_nearest) break;
    std::string id = walk.text(0);
    if (!window.contains(id)) continue;
    reached.push_back(std::move(id));
    last_nearest = nearest;
  }
  if (reached.empty()) return page;
  RV_ASSIGN(Stmt stmt, db.prepare(fmt::format(
                           "SELECT m.rowid FROM json_each(?1) j CROSS JOIN medicine_stock k ON k.medicine_id = j.value {} "
                           "ORDER BY k.nearest, m.name COLLATE NOCASE, m.rowid LIMIT ?2 OFFSET ?3",
                           fmt::format(fmt::runtime(kListedMedicine), "j.value"))));
  stmt.bind_all(fmt::format("[\"{}\"]", fmt::join(reached, "\",\"")), query.limit, query.offset);
  RV_ASSIGN(page.rowids, collect_rowids(stmt));
  return page;
}

}  // namespace

StorageResult<IdSet> medicines_expiring(Db& db, std::string_view today, std::string_view horizon) {
  RV_ASSIGN(Stmt stmt, db.prepare("SELECT medicine_id FROM batches INDEXED BY batches_expiry "
                                  "WHERE qty_units > 0 AND deleted_at IS NULL AND expiry >= ?1 AND expiry <= ?2"));
  stmt.bind_all(today, horizon);
  return collect_ids(stmt);
}

StorageResult<IdSet> deleted_medicines(Db& db) {
  RV_ASSIGN(Stmt stmt, db.prepare("SELECT id FROM medicines INDEXED BY medicines_deleted WHERE deleted_at IS NOT NULL"));
  return collect_ids(stmt);
}

StorageResult<RowIdPage> find_stock_filter_page(Db& db, const StockFilterQuery& query) {
  switch (query.filter) {
    case MedicineStockFilter::Low:
    case MedicineStockFilter::Out:
      return low_or_out_page(db, query);
    case MedicineStockFilter::Expired:
      return expired_page(db, query);
    case MedicineStockFilter::Expiring:
    case MedicineStockFilter::All:
    case MedicineStockFilter::Inactive:
      break;
  }
  return expiring_page(db, query);
}

}  // namespace rv::storage
