/*
 * Reads and writes stock counts, their counted lines and the batches still to be counted. A read
 * joins the select list of a row layout to a shared FROM clause and decodes the rows through the
 * same layout, so the table aliases in the layouts must match those the clauses declare.
 * Soft-deleted counts and lines are left out of what the reads return. A live line with no posted
 * delta in an open count holds its batch, and both the uncounted list and the single-batch lookup
 * rest on that rule. Writes go through the shared row helpers, with the caller's identity passed
 * along.
 */
#include "storage/medicines/stock_count_store.hpp"

#include <fmt/format.h>

#include "domain/try.hpp"
#include "storage/row_layout.hpp"
#include "storage/row_reads.hpp"
#include "storage/rows.hpp"

namespace rv::storage {

// The rows read here; a namespace of their own keeps the short kind names out of the file.
namespace stock_count_rows {
using namespace row;

// Over stock_counts c, the user who made it (u) and the one who posted it (p).
constexpr auto kCount = row_layout(
    col<Id>("c.id", &StockCount::id),
    col<I64>("c.version", &StockCount::version),
    col<I64>("c.created_at", &StockCount::created_at),
    col<OptText>("u.display_name", &StockCount::by_name),
    col<Text>("c.count_no", &StockCount::count_no),
    col<Text>("c.title", &StockCount::title),
    col<Enum<&parse_count_scope>>("c.scope", &StockCount::scope),
    col<Text>("c.rack", &StockCount::rack),
    col<Enum<&parse_count_status>>("c.status", &StockCount::status),
    col<OptI64>("c.posted_at", &StockCount::posted_at),
    col<OptText>("p.display_name", &StockCount::posted_by_name),
    col<Text>("c.note", &StockCount::note),
    col<I64>("(SELECT count(*) FROM stock_count_lines l WHERE l.count_id = c.id AND l.deleted_at IS NULL)",
             &StockCount::lines),
    col<I64>("(SELECT count(*) FROM stock_count_lines l WHERE l.count_id = c.id AND l.deleted_at IS NULL "
             "AND l.counted_units <> l.expected_units)",
             &StockCount::differences));

// Over stock_count_lines l, its batch b, its medicine m and the user who counted it (u).
constexpr auto kCountLine = row_layout(
    col<Id>("l.id", &StockCountLine::id),
    col<Id>("l.batch_id", &StockCountLine::batch_id),
    col<Id>("l.medicine_id", &StockCountLine::medicine_id),
    col<Text>("m.name", &StockCountLine::name),
    col<Text>("m.manufacturer", &StockCountLine::manufacturer),
    col<I64>("m.pack_size", &StockCountLine::pack_size),
    col<Text>("m.pack_unit", &StockCountLine::pack_unit),
    col<Text>("m.loose_unit", &StockCountLine::loose_unit),
    col<Text>("m.rack", &StockCountLine::rack),
    col<Text>("b.batch_no", &StockCountLine::batch_no),
    col<Text>("b.expiry", &StockCountLine::expiry),
    col<I64>("b.mrp_paise", &StockCountLine::mrp),
    col<OptI64>("b.cost_paise", &StockCountLine::cost),
    col<I64>("l.expected_units", &StockCountLine::expected_units),
    col<I64>("l.counted_units", &StockCountLine::counted_units),
    col<I64>("b.qty_units", &StockCountLine::now_units),
    col<I64>("l.counted_at", &StockCountLine::counted_at),
    col<OptText>("u.display_name", &StockCountLine::by_name),
    col<OptI64>("l.posted_delta", &StockCountLine::posted_delta),
    col<Id>("l.count_id", &StockCountLine::count_id));

// Over batches b and their medicine m.
constexpr auto kUncounted = row_layout(
    col<Id>("b.id", &UncountedBatch::batch_id),
    col<Id>("b.medicine_id", &UncountedBatch::medicine_id),
    col<Text>("m.name", &UncountedBatch::name),
    col<Text>("m.manufacturer", &UncountedBatch::manufacturer),
    col<I64>("m.pack_size", &UncountedBatch::pack_size),
    col<Text>("m.pack_unit", &UncountedBatch::pack_unit),
    col<Text>("m.loose_unit", &UncountedBatch::loose_unit),
    col<Text>("m.rack", &UncountedBatch::rack),
    col<Text>("b.batch_no", &UncountedBatch::batch_no),
    col<Text>("b.expiry", &UncountedBatch::expiry),
    col<I64>("b.mrp_paise", &UncountedBatch::mrp),
    col<I64>("b.qty_units", &UncountedBatch::qty_units));

}  // namespace stock_count_rows

namespace {

// The position of the text in the table becomes the enum's value, so a table must list its texts
// in the order of the enumerators, counted from 0: a match at index 2 gives static_cast<E>(2). The
// comparison is exact, case and spaces included.
template <class E, std::size_t N>
domain::DomainResult<E> parse_stored(const std::array<std::string_view, N>& texts, std::string_view text,
                                     std::string_view what) {
  for (std::size_t i = 0; i < N; ++i) {
    if (texts[i] == text) return static_cast<E>(i);
  }
  // An unknown text is an error rather than a default; "shelf" read as a count scope gives the
  // message "count scope shelf".
  return std::unexpected(domain::DomainError::invalid(fmt::format("{} {}", what, text)));
}

// Left joins keep a count that has no creator or is not posted yet; its names then come back null,
// which is why the layout reads them as optional. The trailing space is needed, since the
// statements append WHERE directly.
constexpr std::string_view kCountFrom =
    "FROM stock_counts c LEFT JOIN users u ON u.id = c.created_by "
    "LEFT JOIN users p ON p.id = c.posted_by ";

// The joins to the batch and the medicine do not test deleted_at, so a counted line still lists
// after either is soft-deleted. The user is a left join because counted_by can be null.
constexpr std::string_view kLineFrom =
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

// Gives only the words that go before kHeldElsewhere. For All the caller must leave that clause
// out as well, or a bare EXISTS would follow the finished condition and break the SQL.
std::string_view uncounted_set_condition(UncountedSet set) {
  switch (set) {
    case UncountedSet::All: return "";
    case UncountedSet::Free: return "AND NOT ";
    case UncountedSet::HeldElsewhere: return "AND ";
  }
  // Reached only by a value outside the enumerators.
  return "";
}

}  // namespace

// The inverse of parse_count_scope: the enumerator's value indexes the same table, with no range
// check, so the value must be a real enumerator.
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

// A soft-deleted count is reported as not found, just like an id that was never there.
StorageResult<StockCount> get_stock_count(Db& db, const RowId& id) {
  // Built once, on the first call; this works because nothing in the text depends on the
  // arguments, which are bound instead.
  static const std::string sql = fmt::format("SELECT {} {}WHERE c.id = ?1 AND c.deleted_at IS NULL",
                                             row::select_list(stock_count_rows::kCount), kCountFrom);
  RV_ASSIGN(auto row, db.query_row(sql, id.text()));
  if (!row) return std::unexpected(StorageError::not_found("stock count"));
  return row::read_row(stock_count_rows::kCount, *row);
}

// The comparison with 'open' yields 1 or 0, so descending order puts open counts first and the
// newest first within each part. The limit applies after that: with 12 open counts and a limit of
// 10, no posted count is returned.
StorageResult<std::vector<StockCount>> list_stock_counts(Db& db, std::int64_t limit) {
  static const std::string sql = fmt::format(
      "SELECT {} {}WHERE c.deleted_at IS NULL ORDER BY c.status = 'open' DESC, c.created_at DESC LIMIT ?1",
      row::select_list(stock_count_rows::kCount), kCountFrom);
  RV_ASSIGN(Stmt stmt, db.prepare(sql));
  stmt.bind_all(limit);
  return collect_rows(stmt, row::row_reader(stock_count_rows::kCount));
}

// Latest counted first; counting a batch again rewrites counted_at and so can move its line up.
StorageResult<std::vector<StockCountLine>> list_count_lines(Db& db, const RowId& count_id) {
  static const std::string sql =
      fmt::format("SELECT {} {}WHERE l.count_id = ?1 AND l.deleted_at IS NULL ORDER BY l.counted_at DESC",
                  row::select_list(stock_count_rows::kCountLine), kLineFrom);
  RV_ASSIGN(Stmt stmt, db.prepare(sql));
  stmt.bind_all(count_id.text());
  return collect_rows(stmt, row::row_reader(stock_count_rows::kCountLine));
}

StorageResult<StockCountLine> get_count_line(Db& db, const RowId& id) {
  static const std::string sql = fmt::format("SELECT {} {}WHERE l.id = ?1 AND l.deleted_at IS NULL",
                                             row::select_list(stock_count_rows::kCountLine), kLineFrom);
  RV_ASSIGN(auto row, db.query_row(sql, id.text()));
  if (!row) return std::unexpected(StorageError::not_found("counted line"));
  return row::read_row(stock_count_rows::kCountLine, *row);
}

// The total covers the whole set while the rows stop at the limit, so a page of 50 rows can carry
// a total of 400. The two come from separate statements and agree only if nothing is written in
// between.
StorageResult<UncountedPage> list_uncounted_batches(Db& db, const StockCount& count,
                                                    std::optional<std::int64_t> limit, UncountedSet set) {
  UncountedPage page;
  // A manual count has no set of batches it is expected to cover, so the page stays empty with a
  // total of 0.
  if (count.scope == CountScope::Manual) return page;
  // An empty rack switches off the rack test in kUncountedWhere. Otherwise racks match without
  // outer spaces or ASCII case, so " a1" finds "A1".
  const std::string rack = count.scope == CountScope::Rack ? count.rack : std::string();
  // Free gives "AND NOT EXISTS (...)" and HeldElsewhere "AND EXISTS (...)". The clause reuses ?1,
  // so the bound parameters are the same for every set.
  const std::string held = set == UncountedSet::All
                               ? std::string()
                               : fmt::format("{}{}", uncounted_set_condition(set), kHeldElsewhere);
  RV_ASSIGN(page.total, db.query_int(fmt::format("SELECT count(*) {}{}", kUncountedWhere, held),
                                     count.id.text(), rack));
  RV_ASSIGN(Stmt stmt,
            db.prepare(fmt::format("SELECT {} {}{}ORDER BY m.rack, m.name_key, b.expiry LIMIT ?3",
                                   row::select_list(stock_count_rows::kUncounted), kUncountedWhere, held)));
  // SQLite takes a negative LIMIT as no limit, so -1 stands for an absent one.
  stmt.bind_all(count.id.text(), rack, limit.value_or(-1));
  RV_ASSIGN(page.rows, collect_rows(stmt, row::row_reader(stock_count_rows::kUncounted)));
  return page;
}

// Gives the number of one other open count that holds the batch, or nothing when it is free. The
// hold is tested as in kHeldElsewhere, so the two conditions must change together.
StorageResult<std::optional<std::string>> open_count_holding(Db& db, const RowId& batch_id,
                                                             const RowId& except_count) {
  return db.query_text("SELECT c.count_no FROM stock_count_lines l "
                       "JOIN stock_counts c ON c.id = l.count_id "
                       "WHERE l.batch_id = ?1 AND l.deleted_at IS NULL AND l.posted_delta IS NULL "
                       "AND c.status = 'open' AND c.id <> ?2 LIMIT 1",
                       batch_id.text(), except_count.text());
}

// Racks are compared after trimming, so "A1" and "A1 " give one entry. A rack appears only while
// some live medicine on it has a live batch with stock.
StorageResult<std::vector<std::string>> list_count_racks(Db& db) {
  RV_ASSIGN(Stmt stmt, db.prepare("SELECT DISTINCT trim(m.rack) FROM medicines m "
                                  "WHERE m.deleted_at IS NULL AND trim(m.rack) <> '' AND EXISTS "
                                  "(SELECT 1 FROM batches b WHERE b.medicine_id = m.id "
                                  "AND b.deleted_at IS NULL AND b.qty_units > 0) ORDER BY 1"));
  return collect_texts(stmt);
}

// Keeps one live line per count and batch: a second count of the batch overwrites the units, time
// and user of the first and returns the same id. A deleted line is not revived; a new one is
// inserted. Lookup and write are separate statements, so the rule needs no other writer between
// them.
StorageResult<RowId> upsert_count_line_row(Db& db, const InstallIdentity& identity, const RowId& count_id,
                                           const NewCountLine& line) {
  RV_ASSIGN(auto row, db.query_row("SELECT id FROM stock_count_lines WHERE count_id = ?1 AND batch_id = ?2 "
                                   "AND deleted_at IS NULL",
                                   count_id.text(), line.batch_id.text()));
  // Without a user in the identity this is null, and the line then reads back with no name.
  const SqlValue counted_by = identity.created_by ? SqlValue(*identity.created_by) : SqlValue();
  if (row) {
    RV_ASSIGN(RowId id, column_row_id(*row, 0));
    // The id has to be read before this, as the reset ends the row; it is gone before the same
    // table is updated.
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

// Any value, 0 included, makes posted_delta non-null, which ends the line's hold on its batch even
// while the count is still open.
StorageResult<void> set_line_posted_delta(Db& db, const InstallIdentity& identity, const RowId& line_id,
                                          std::int64_t delta) {
  return update_row(db, kStockCountLinesTable, identity, line_id, std::nullopt, {{"posted_delta", delta}});
}

// The caller supplies the id here, whereas upsert_count_line_row makes its own.
StorageResult<void> insert_stock_count(Db& db, const InstallIdentity& identity, const RowId& id,
                                       const NewStockCount& count) {
  return insert_row(db, kStockCountsTable, identity, id,
                    {{"count_no", count.count_no},
                     {"fy", count.fy},
                     {"title", count.title},
                     {"scope", count_scope_text(count.scope)},
                     {"rack", count.rack},
                     {"note", count.note}});
}

// The row stays in the table but the reads skip it, so a batch with stock can turn up among the
// uncounted ones again.
StorageResult<void> delete_count_line(Db& db, const InstallIdentity& identity, const RowId& line_id) {
  return soft_delete(db, kStockCountLinesTable, identity, line_id);
}

// Passes on the version the caller read, which the line updates leave out. The time `at` is used
// only when the status is Posted.
StorageResult<void> set_count_status(Db& db, const InstallIdentity& identity, const RowId& id,
                                     std::int64_t version, CountStatus status, std::int64_t at) {
  Columns columns{{"status", count_status_text(status)}};
  // Other statuses leave posted_at and posted_by as they are; they are not cleared.
  if (status == CountStatus::Posted) {
    columns.push_back({"posted_at", at});
    columns.push_back({"posted_by", identity.created_by ? SqlValue(*identity.created_by) : SqlValue()});
  }
  return update_row(db, kStockCountsTable, identity, id, version, columns);
}

}  // namespace rv::storage
