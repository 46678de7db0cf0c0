#include "storage/medicines/stock_summary.hpp"

#include <fmt/format.h>

#include "domain/try.hpp"

namespace rv::storage {
namespace {

// price × units ÷ pack, truncated, split so that the product stays within 64 bits for any
// stock a shop can hold: price × whole packs + price × loose ÷ pack. SQLite turns an
// overflowing integer product into a real, which read_stock_summary refuses.
std::string batch_value_sql(std::string_view price) {
  return fmt::format("{0} * (b.qty_units / m.pack_size) + {0} * (b.qty_units % m.pack_size) / m.pack_size",
                     price);
}

StorageResult<domain::Paise> whole_paise(const Stmt& stmt, int col) {
  if (stmt.is_null(col)) return 0;
  if (sqlite3_column_type(stmt.raw(), col) != SQLITE_INTEGER) {
    return std::unexpected(domain::amount_too_large_error());
  }
  return stmt.int64(col);
}

}  // namespace

StorageResult<StockSummary> read_stock_summary(Db& db, std::string_view today,
                                               std::string_view horizon) {
  // Both statements walk medicines_stock in id order and each medicine's entries of
  // batches_fefo beside it, never a row: medicine by medicine, so the two indexes are read
  // page after page rather than at random.
  StockSummary summary;
  {
    RV_ASSIGN(auto row, db.query_row(
        "SELECT count(*), coalesce(sum(reorder_units > 0 AND stock <= reorder_units), 0), "
        "coalesce(sum(stock = 0), 0) FROM (SELECT m.reorder_units, coalesce(sum(b.qty_units), 0) AS stock "
        "FROM medicines m LEFT JOIN batches b ON b.medicine_id = m.id AND b.qty_units > 0 "
        "AND b.deleted_at IS NULL WHERE m.active = 1 AND m.deleted_at IS NULL GROUP BY m.id)"));
    summary.medicines = row->int64(0);
    summary.low = row->int64(1);
    summary.out = row->int64(2);
  }
  // CROSS JOIN keeps the medicines outside, for the order above.
  static const std::string values_sql = fmt::format(
      "SELECT count(DISTINCT CASE WHEN b.expiry >= ?1 AND b.expiry <= ?2 THEN b.medicine_id END), "
      "count(DISTINCT CASE WHEN b.expiry < ?1 THEN b.medicine_id END), "
      "sum(CASE WHEN b.cost_paise IS NOT NULL THEN {} ELSE 0 END), sum({}) "
      "FROM medicines m CROSS JOIN batches b ON b.medicine_id = m.id "
      "WHERE b.qty_units > 0 AND b.deleted_at IS NULL AND m.deleted_at IS NULL",
      batch_value_sql("b.cost_paise"), batch_value_sql("b.mrp_paise"));
  RV_ASSIGN(auto row, db.query_row(values_sql, today, horizon));
  summary.expiring = row->int64(0);
  summary.expired = row->int64(1);
  RV_ASSIGN(summary.value_cost, whole_paise(*row, 2));
  RV_ASSIGN(summary.value_mrp, whole_paise(*row, 3));
  return summary;
}

}  // namespace rv::storage
