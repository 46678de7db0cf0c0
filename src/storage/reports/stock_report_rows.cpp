#include "storage/reports/stock_report_rows.hpp"

#include <string>

#include <fmt/format.h>

#include "storage/reports/report_reads.hpp"
#include "storage/reports/stock_move_rows.hpp"

namespace rv::storage {

namespace stock_report_rows {
using namespace row;

// Over medicines m and their batches b, grouped by medicine.
constexpr auto kStockValue = row_layout(
    col<Text>("m.name", &StockValueRow::name),
    col<Text>("m.rack", &StockValueRow::rack),
    col<I64>("sum(b.qty_units)", &StockValueRow::units),
    col<I64>("sum(b.qty_units * b.mrp_paise / m.pack_size)", &StockValueRow::mrp),
    col<I64>("sum(coalesce(b.qty_units * b.cost_paise / m.pack_size, 0))", &StockValueRow::cost),
    col<I64>("sum(b.cost_paise IS NULL)", &StockValueRow::unknown_costs));

// Over batches b of medicines m.
constexpr auto kNearExpiry = row_layout(
    col<Text>("m.name", &NearExpiryRow::name),
    col<Text>("b.batch_no", &NearExpiryRow::batch_no),
    col<Text>("b.expiry", &NearExpiryRow::expiry),
    col<OptI64>("CAST(julianday(b.expiry) - julianday(?2) AS INTEGER)", &NearExpiryRow::days_left),
    col<I64>("b.qty_units", &NearExpiryRow::units),
    col<I64>("b.qty_units * b.mrp_paise / m.pack_size", &NearExpiryRow::mrp),
    col<OptI64>("b.qty_units * b.cost_paise / m.pack_size", &NearExpiryRow::cost),
    col<Text>("coalesce((SELECT p.supplier_name FROM purchase_lines pl JOIN purchases p ON p.id = pl.purchase_id\n"
              "            WHERE pl.batch_id = b.id AND p.status = 'posted'\n"
              "            ORDER BY p.received_date DESC LIMIT 1), '')",
              &NearExpiryRow::supplier_name));

// Over stock moves s of batches b of medicines m, and who made them (u).
constexpr auto kWriteOff = row_layout(
    col<Text>(kMoveDateSql, &WriteOffRow::date),
    col<Text>("m.name", &WriteOffRow::name),
    col<Text>("b.batch_no", &WriteOffRow::batch_no),
    col<Text>("b.expiry", &WriteOffRow::expiry),
    col<I64>("-s.qty_units", &WriteOffRow::units),
    col<I64>("-s.qty_units * b.mrp_paise / m.pack_size", &WriteOffRow::mrp),
    col<OptI64>("-s.qty_units * b.cost_paise / m.pack_size", &WriteOffRow::cost),
    col<Text>("s.reason", &WriteOffRow::reason),
    col<Text>("coalesce(u.display_name, '')", &WriteOffRow::by));

}  // namespace stock_report_rows

StorageResult<std::vector<StockValueRow>> load_stock_value(Db& db) {
  // Medicine by medicine in id order, each one's batches from the index that holds their
  // stock: one look-up per medicine instead of two per batch, and no sort for the grouping.
  static const std::string sql = fmt::format(
      "SELECT {}\n"
      "FROM medicines m CROSS JOIN batches b ON b.medicine_id = m.id\n"
      "WHERE b.deleted_at IS NULL AND b.qty_units > 0\n"
      "GROUP BY m.id ORDER BY m.name COLLATE NOCASE",
      row::select_list(stock_report_rows::kStockValue));
  return report_reads::report_rows(db, sql, stock_report_rows::kStockValue);
}

StorageResult<std::vector<NearExpiryRow>> load_near_expiry(Db& db, std::string_view limit, std::string_view today) {
  // The batches in table order: a limit months ahead takes most of them, and looking each one
  // up from the expiry index costs more than reading them all. Batches sharing an expiry and
  // a name still reach the sort in the same order, so it keeps theirs.
  static const std::string sql = fmt::format(
      "SELECT {}\n"
      "FROM batches b NOT INDEXED JOIN medicines m ON m.id = b.medicine_id\n"
      "WHERE b.expiry <= ?1 AND b.deleted_at IS NULL AND b.qty_units > 0\n"
      "ORDER BY b.expiry, m.name COLLATE NOCASE",
      row::select_list(stock_report_rows::kNearExpiry));
  return report_reads::report_rows(db, sql, stock_report_rows::kNearExpiry, limit, today);
}

StorageResult<std::vector<WriteOffRow>> load_write_offs(Db& db, std::int64_t from_ms, std::int64_t to_ms) {
  static const std::string sql = fmt::format(
      "SELECT {}\n"
      "FROM stock_moves s JOIN batches b ON b.id = s.batch_id JOIN medicines m ON m.id = b.medicine_id\n"
      "  LEFT JOIN users u ON u.id = s.created_by\n"
      "WHERE s.kind = 'write_off' AND s.created_at >= ?1 AND s.created_at < ?2\n"
      "ORDER BY s.created_at",
      row::select_list(stock_report_rows::kWriteOff));
  return report_reads::report_rows(db, sql, stock_report_rows::kWriteOff, from_ms, to_ms);
}

}  // namespace rv::storage
