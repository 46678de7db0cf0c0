#include "storage/purchases/reorder_store.hpp"

#include <string>

#include <fmt/format.h>

#include "domain/try.hpp"
#include "storage/row_layout.hpp"
#include "storage/rows.hpp"

namespace rv::storage {
namespace low_stock_rows {
using namespace row;

// Over the listed medicines s, the medicine m, its latest paid line l and bill p, and what is on
// order (o).
constexpr auto kLowStock = row_layout(
    col<Id>("s.id", &LowStockMedicine::medicine_id),
    col<Text>("s.name", &LowStockMedicine::name),
    col<Text>("m.manufacturer", &LowStockMedicine::manufacturer),
    col<Text>("m.pack_label", &LowStockMedicine::pack_label),
    col<I64>("s.pack_size", &LowStockMedicine::pack_size),
    col<I64>("s.units", &LowStockMedicine::stock_units),
    col<I64>("s.reorder_units", &LowStockMedicine::reorder_units),
    col<OptId>("p.supplier_id", &LowStockMedicine::last_supplier_id),
    col<OptText>("p.supplier_name", &LowStockMedicine::last_supplier),
    col<OptI64>("l.rate", &LowStockMedicine::last_rate),
    col<I64>("coalesce(o.packs, 0)", &LowStockMedicine::on_order));

}  // namespace low_stock_rows

namespace {

// Each levelled medicine's stock is summed once, from the in-stock batches' index (a batch
// never holds less than nothing, so leaving out the empty ones changes no sum), beside what the
// medicines' stock index holds; the rest of a medicine is read for the listed ones only. The latest paid
// line of a medicine is sought through that medicine's own lines, and only where it matters:
// with a supplier, for every medicine low on stock; without one, for the 500 listed.
constexpr std::string_view kLowStockSql =
    "WITH stock AS MATERIALIZED (\n"
    "  SELECT m.id, m.name, m.pack_size, m.reorder_units,\n"
    "    coalesce((SELECT sum(b.qty_units) FROM batches b WHERE b.medicine_id = m.id\n"
    "      AND b.qty_units > 0 AND b.deleted_at IS NULL AND b.expiry >= ?1), 0) AS units\n"
    "  FROM medicines m WHERE m.deleted_at IS NULL AND m.active = 1 AND m.reorder_units > 0),\n"
    "listed AS MATERIALIZED (\n"
    "  SELECT s.* FROM stock s\n"
    "  WHERE s.units <= s.reorder_units AND (?2 = '' OR (\n"
    "    SELECT p.supplier_id FROM purchase_lines l JOIN purchases p ON p.id = l.purchase_id\n"
    "    WHERE l.medicine_id = s.id AND p.status = 'posted' AND l.qty > 0\n"
    "    ORDER BY p.received_date DESC, p.created_at DESC LIMIT 1) = ?2)\n"
    "  ORDER BY (s.units * 1.0 / s.reorder_units), s.name COLLATE NOCASE\n"
    "  LIMIT 500),\n"
    "ordered AS (\n"
    "  SELECT ol.medicine_id, sum(max(ol.qty - ol.received, 0)) AS packs\n"
    "  FROM purchase_order_lines ol JOIN purchase_orders o ON o.id = ol.po_id\n"
    "  WHERE o.status IN ('open','partial') AND ol.deleted_at IS NULL AND o.deleted_at IS NULL\n"
    "  GROUP BY ol.medicine_id)\n"
    "SELECT {}\n"
    "FROM listed s\n"
    "JOIN medicines m ON m.id = s.id\n"
    "LEFT JOIN purchase_lines l ON l.id = (\n"
    "  SELECT l2.id FROM purchase_lines l2 JOIN purchases p2 ON p2.id = l2.purchase_id\n"
    "  WHERE l2.medicine_id = s.id AND p2.status = 'posted' AND l2.qty > 0\n"
    "  ORDER BY p2.received_date DESC, p2.created_at DESC LIMIT 1)\n"
    "LEFT JOIN purchases p ON p.id = l.purchase_id\n"
    "LEFT JOIN ordered o ON o.medicine_id = s.id\n"
    "ORDER BY (s.units * 1.0 / s.reorder_units), s.name COLLATE NOCASE";

}  // namespace

StorageResult<std::vector<LowStockMedicine>> query_low_stock(Db& db, std::string_view expiry_from,
                                                             const std::optional<RowId>& supplier_id) {
  static const std::string sql =
      fmt::format(fmt::runtime(kLowStockSql), row::select_list(low_stock_rows::kLowStock));
  RV_ASSIGN(auto stmt, db.prepare(sql));
  stmt.bind(1, expiry_from);
  stmt.bind(2, supplier_id ? supplier_id->text() : std::string());
  return collect_rows(stmt, row::row_reader(low_stock_rows::kLowStock));
}

}  // namespace rv::storage
