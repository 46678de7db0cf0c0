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
  StockSummary summary;
  {
    RV_ASSIGN(auto row, db.query_row(
        "SELECT count(*), coalesce(sum(m.reorder_units > 0 AND coalesce(s.stock, 0) <= m.reorder_units), 0), "
        "coalesce(sum(coalesce(s.stock, 0) = 0), 0) FROM medicines m "
        "LEFT JOIN (SELECT medicine_id, sum(qty_units) AS stock FROM batches "
        "WHERE qty_units > 0 AND deleted_at IS NULL GROUP BY medicine_id) s "
        "ON s.medicine_id = m.id WHERE m.active = 1 AND m.deleted_at IS NULL"));
    summary.medicines = row->int64(0);
    summary.low = row->int64(1);
    summary.out = row->int64(2);
  }
  static const std::string values_sql = fmt::format(
      "SELECT count(DISTINCT CASE WHEN b.expiry >= ?1 AND b.expiry <= ?2 THEN b.medicine_id END), "
      "count(DISTINCT CASE WHEN b.expiry < ?1 THEN b.medicine_id END), "
      "sum(CASE WHEN b.cost_paise IS NOT NULL THEN {} ELSE 0 END), sum({}) "
      "FROM batches b JOIN medicines m ON m.id = b.medicine_id "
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
