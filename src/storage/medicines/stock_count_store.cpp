#include "storage/medicines/stock_count_store.hpp"

#include <fmt/format.h>

#include "domain/try.hpp"
#include "storage/row_reads.hpp"
#include "storage/rows.hpp"

namespace rv::storage {
namespace {

template <class E, std::size_t N>
domain::DomainResult<E> parse_stored(const std::array<std::string_view, N>& texts, std::string_view text,
                                     std::string_view what) {
  for (std::size_t i = 0; i < N; ++i) {
    if (texts[i] == text) return static_cast<E>(i);
  }
  return std::unexpected(domain::DomainError::invalid(fmt::format("{} {}", what, text)));
}

constexpr std::string_view kCountSelect =
    "SELECT c.id, c.version, c.created_at, u.display_name, c.count_no, c.title, c.scope, c.rack, "
    "c.status, c.posted_at, p.display_name, c.note, "
    "(SELECT count(*) FROM stock_count_lines l WHERE l.count_id = c.id AND l.deleted_at IS NULL), "
    "(SELECT count(*) FROM stock_count_lines l WHERE l.count_id = c.id AND l.deleted_at IS NULL "
    "AND l.counted_units <> l.expected_units) "
    "FROM stock_counts c LEFT JOIN users u ON u.id = c.created_by "
    "LEFT JOIN users p ON p.id = c.posted_by ";

constexpr std::string_view kLineSelect =
    "SELECT l.id, l.batch_id, l.medicine_id, m.name, m.manufacturer, m.pack_size, m.pack_unit, "
    "m.loose_unit, m.rack, b.batch_no, b.expiry, b.mrp_paise, b.cost_paise, l.expected_units, "
    "l.counted_units, b.qty_units, l.counted_at, u.display_name, l.posted_delta, l.count_id "
    "FROM stock_count_lines l JOIN batches b ON b.id = l.batch_id "
    "JOIN medicines m ON m.id = l.medicine_id LEFT JOIN users u ON u.id = l.counted_by ";

// ?1 the count, ?2 the rack ('' for every rack).
constexpr std::string_view kUncountedWhere =
    "FROM batches b JOIN medicines m ON m.id = b.medicine_id "
    "WHERE b.deleted_at IS NULL AND m.deleted_at IS NULL AND b.qty_units > 0 "
    "AND (?2 = '' OR upper(trim(m.rack)) = upper(trim(?2))) "
    "AND NOT EXISTS (SELECT 1 FROM stock_count_lines l WHERE l.count_id = ?1 "
    "AND l.batch_id = b.id AND l.deleted_at IS NULL) ";

// Another open count's live line of the batch (its lines have no posted_delta yet).
constexpr std::string_view kHeldElsewhere =
    "EXISTS (SELECT 1 FROM stock_count_lines o JOIN stock_counts oc ON oc.id = o.count_id "
    "WHERE o.batch_id = b.id AND o.deleted_at IS NULL AND o.posted_delta IS NULL "
    "AND oc.status = 'open' AND oc.id <> ?1) ";

StorageResult<StockCount> read_stock_count_row(const Stmt& stmt) {
  StockCount c;
  RV_ASSIGN(c.id, column_row_id(stmt, 0));
  c.version = stmt.int64(1);
  c.created_at = stmt.int64(2);
  c.by_name = stmt.opt_text(3);
  c.count_no = stmt.text(4);
  c.title = stmt.text(5);
  auto scope = parse_count_scope(stmt.text(6));
  if (!scope) return std::unexpected(column_conversion_error(6, scope.error()));
  c.scope = *scope;
  c.rack = stmt.text(7);
  auto status = parse_count_status(stmt.text(8));
  if (!status) return std::unexpected(column_conversion_error(8, status.error()));
  c.status = *status;
  c.posted_at = stmt.opt_int64(9);
  c.posted_by_name = stmt.opt_text(10);
  c.note = stmt.text(11);
  c.lines = stmt.int64(12);
  c.differences = stmt.int64(13);
  return c;
}

StorageResult<StockCountLine> read_count_line_row(const Stmt& stmt) {
  StockCountLine l;
  RV_ASSIGN(l.id, column_row_id(stmt, 0));
  RV_ASSIGN(l.batch_id, column_row_id(stmt, 1));
  RV_ASSIGN(l.medicine_id, column_row_id(stmt, 2));
  l.name = stmt.text(3);
  l.manufacturer = stmt.text(4);
  l.pack_size = stmt.int64(5);
  l.pack_unit = stmt.text(6);
  l.loose_unit = stmt.text(7);
  l.rack = stmt.text(8);
  l.batch_no = stmt.text(9);
  l.expiry = stmt.text(10);
  l.mrp = stmt.int64(11);
  l.cost = stmt.opt_int64(12);
  l.expected_units = stmt.int64(13);
  l.counted_units = stmt.int64(14);
  l.now_units = stmt.int64(15);
  l.counted_at = stmt.int64(16);
  l.by_name = stmt.opt_text(17);
  l.posted_delta = stmt.opt_int64(18);
  RV_ASSIGN(l.count_id, column_row_id(stmt, 19));
  return l;
}

StorageResult<UncountedBatch> read_uncounted_batch_row(const Stmt& stmt) {
  UncountedBatch u;
  RV_ASSIGN(u.batch_id, column_row_id(stmt, 0));
  RV_ASSIGN(u.medicine_id, column_row_id(stmt, 1));
  u.name = stmt.text(2);
  u.manufacturer = stmt.text(3);
  u.pack_size = stmt.int64(4);
  u.pack_unit = stmt.text(5);
  u.loose_unit = stmt.text(6);
  u.rack = stmt.text(7);
  u.batch_no = stmt.text(8);
  u.expiry = stmt.text(9);
  u.mrp = stmt.int64(10);
  u.qty_units = stmt.int64(11);
  return u;
}

std::string_view uncounted_set_condition(UncountedSet set) {
  switch (set) {
    case UncountedSet::All: return "";
    case UncountedSet::Free: return "AND NOT ";
    case UncountedSet::HeldElsewhere: return "AND ";
  }
  return "";
}

}  // namespace

std::string_view count_scope_text(CountScope scope) { return kCountScopeTexts[static_cast<std::size_t>(scope)]; }
std::string_view count_status_text(CountStatus status) {
  return kCountStatusTexts[static_cast<std::size_t>(status)];
}

domain::DomainResult<CountScope> parse_count_scope(std::string_view text) {
  return parse_stored<CountScope>(kCountScopeTexts, text, "count scope");
}
domain::DomainResult<CountStatus> parse_count_status(std::string_view text) {
  return parse_stored<CountStatus>(kCountStatusTexts, text, "count status");
}

StorageResult<StockCount> get_stock_count(Db& db, const RowId& id) {
  static const std::string sql = fmt::format("{}WHERE c.id = ?1 AND c.deleted_at IS NULL", kCountSelect);
  RV_ASSIGN(auto row, db.query_row(sql, id.text()));
  if (!row) return std::unexpected(StorageError::not_found("stock count"));
  return read_stock_count_row(*row);
}

StorageResult<std::vector<StockCount>> list_stock_counts(Db& db, std::int64_t limit) {
  static const std::string sql = fmt::format(
      "{}WHERE c.deleted_at IS NULL ORDER BY c.status = 'open' DESC, c.created_at DESC LIMIT ?1", kCountSelect);
  RV_ASSIGN(Stmt stmt, db.prepare(sql));
  stmt.bind_all(limit);
  return collect_rows(stmt, read_stock_count_row);
}

StorageResult<std::vector<StockCountLine>> list_count_lines(Db& db, const RowId& count_id) {
  static const std::string sql =
      fmt::format("{}WHERE l.count_id = ?1 AND l.deleted_at IS NULL ORDER BY l.counted_at DESC", kLineSelect);
  RV_ASSIGN(Stmt stmt, db.prepare(sql));
  stmt.bind_all(count_id.text());
  return collect_rows(stmt, read_count_line_row);
}

StorageResult<StockCountLine> get_count_line(Db& db, const RowId& id) {
  static const std::string sql = fmt::format("{}WHERE l.id = ?1 AND l.deleted_at IS NULL", kLineSelect);
  RV_ASSIGN(auto row, db.query_row(sql, id.text()));
  if (!row) return std::unexpected(StorageError::not_found("counted line"));
  return read_count_line_row(*row);
}

StorageResult<UncountedPage> list_uncounted_batches(Db& db, const StockCount& count,
                                                    std::optional<std::int64_t> limit, UncountedSet set) {
  UncountedPage page;
  if (count.scope == CountScope::Manual) return page;
  const std::string rack = count.scope == CountScope::Rack ? count.rack : std::string();
  const std::string held = set == UncountedSet::All
                               ? std::string()
                               : fmt::format("{}{}", uncounted_set_condition(set), kHeldElsewhere);
  RV_ASSIGN(page.total, db.query_int(fmt::format("SELECT count(*) {}{}", kUncountedWhere, held),
                                     count.id.text(), rack));
  RV_ASSIGN(Stmt stmt,
            db.prepare(fmt::format("SELECT b.id, b.medicine_id, m.name, m.manufacturer, m.pack_size, "
                                   "m.pack_unit, m.loose_unit, m.rack, b.batch_no, b.expiry, b.mrp_paise, "
                                   "b.qty_units {}{}ORDER BY m.rack, m.name_key, b.expiry LIMIT ?3",
                                   kUncountedWhere, held)));
  stmt.bind_all(count.id.text(), rack, limit.value_or(-1));
  RV_ASSIGN(page.rows, collect_rows(stmt, read_uncounted_batch_row));
  return page;
}

StorageResult<std::optional<std::string>> open_count_holding(Db& db, const RowId& batch_id,
                                                             const RowId& except_count) {
  RV_ASSIGN(auto row, db.query_row("SELECT c.count_no FROM stock_count_lines l "
                                   "JOIN stock_counts c ON c.id = l.count_id "
                                   "WHERE l.batch_id = ?1 AND l.deleted_at IS NULL AND l.posted_delta IS NULL "
                                   "AND c.status = 'open' AND c.id <> ?2 LIMIT 1",
                                   batch_id.text(), except_count.text()));
  if (!row) return std::optional<std::string>{};
  return std::optional<std::string>{row->text(0)};
}

StorageResult<std::vector<std::string>> list_count_racks(Db& db) {
  RV_ASSIGN(Stmt stmt, db.prepare("SELECT DISTINCT trim(m.rack) FROM medicines m "
                                  "WHERE m.deleted_at IS NULL AND trim(m.rack) <> '' AND EXISTS "
                                  "(SELECT 1 FROM batches b WHERE b.medicine_id = m.id "
                                  "AND b.deleted_at IS NULL AND b.qty_units > 0) ORDER BY 1"));
  return collect_rows(stmt, [](const Stmt& s) -> StorageResult<std::string> { return s.text(0); });
}

StorageResult<RowId> upsert_count_line_row(Db& db, const InstallIdentity& identity, const RowId& count_id,
                                           const NewCountLine& line) {
  RV_ASSIGN(auto row, db.query_row("SELECT id FROM stock_count_lines WHERE count_id = ?1 AND batch_id = ?2 "
                                   "AND deleted_at IS NULL",
                                   count_id.text(), line.batch_id.text()));
  const SqlValue counted_by = identity.created_by ? SqlValue(*identity.created_by) : SqlValue();
  if (row) {
    RV_ASSIGN(RowId id, column_row_id(*row, 0));
    row.reset();
    RV_TRY(update_row(db, kStockCountLinesTable, identity, id, std::nullopt,
                      {{"expected_units", line.expected_units},
                       {"counted_units", line.counted_units},
                       {"counted_at", line.counted_at},
                       {"counted_by", counted_by}}));
    return id;
  }
  const RowId id = new_row_id();
  RV_TRY(insert_row(db, kStockCountLinesTable, identity, id,
                    {{"count_id", count_id},
                     {"batch_id", line.batch_id},
                     {"medicine_id", line.medicine_id},
                     {"expected_units", line.expected_units},
                     {"counted_units", line.counted_units},
                     {"counted_at", line.counted_at},
                     {"counted_by", counted_by}}));
  return id;
}

StorageResult<void> set_line_posted_delta(Db& db, const InstallIdentity& identity, const RowId& line_id,
                                          std::int64_t delta) {
  return update_row(db, kStockCountLinesTable, identity, line_id, std::nullopt, {{"posted_delta", delta}});
}

StorageResult<void> set_count_status(Db& db, const InstallIdentity& identity, const RowId& id,
                                     std::int64_t version, CountStatus status, std::int64_t at) {
  Columns columns{{"status", count_status_text(status)}};
  if (status == CountStatus::Posted) {
    columns.push_back({"posted_at", at});
    columns.push_back({"posted_by", identity.created_by ? SqlValue(*identity.created_by) : SqlValue()});
  }
  return update_row(db, kStockCountsTable, identity, id, version, columns);
}

}  // namespace rv::storage
