// The low-stock report: the medicines at or below their reorder level, emptiest first, with
// what is on order, the packs to order (enough to reach twice the level) and the last supplier.
#include "app/reports/report_builders.hpp"

namespace rv::app {
namespace {

constexpr std::int64_t kLowStockLimit = 500;

// Packs to reach twice the level, less those on order; at least 1 when none are on order.
std::int64_t suggested_packs(std::int64_t stock, std::int64_t level, std::int64_t pack_size, std::int64_t on_order) {
  const std::int64_t need = std::max<std::int64_t>(2 * level - stock, 0);
  const std::int64_t pack = pack_size < 2 ? 1 : pack_size;
  const std::int64_t packs = std::max<std::int64_t>((need + pack - 1) / pack - on_order, 0);
  return on_order <= 0 ? std::max<std::int64_t>(packs, 1) : packs;
}

}  // namespace

AppResult<ReportResult> low_stock(storage::Db& db, const ReportContext& context) {
  auto lines = query_cells(
      db,
      "WITH stock AS (\n"
      "  SELECT m.id, m.name, m.manufacturer, m.pack_size, m.reorder_units,\n"
      "    coalesce((SELECT sum(b.qty_units) FROM batches b WHERE b.medicine_id = m.id\n"
      "      AND b.deleted_at IS NULL AND b.expiry >= ?1), 0) AS units\n"
      "  FROM medicines m WHERE m.deleted_at IS NULL AND m.active = 1 AND m.reorder_units > 0)\n"
      "SELECT s.name, s.manufacturer, s.units, s.reorder_units,\n"
      "  coalesce((SELECT sum(max(ol.qty - ol.received, 0)) FROM purchase_order_lines ol\n"
      "    JOIN purchase_orders o ON o.id = ol.po_id\n"
      "    WHERE ol.medicine_id = s.id AND o.status IN ('open', 'partial')\n"
      "      AND ol.deleted_at IS NULL AND o.deleted_at IS NULL), 0),\n"
      "  s.pack_size,\n"
      "  coalesce((SELECT p.supplier_name FROM purchase_lines l JOIN purchases p ON p.id = l.purchase_id\n"
      "    WHERE l.medicine_id = s.id AND p.status = 'posted' AND l.qty > 0\n"
      "    ORDER BY p.received_date DESC, p.created_at DESC LIMIT 1), '')\n"
      "FROM stock s WHERE s.units <= s.reorder_units\n"
      "ORDER BY s.units * 1.0 / s.reorder_units, s.name COLLATE NOCASE\n"
      "LIMIT ?2",
      {context.today, kLowStockLimit});
  if (!lines) return std::unexpected(std::move(lines).error());
  std::vector<ReportRow> rows;
  rows.reserve(lines->size());
  for (ReportRow& line : *lines) {
    const std::int64_t suggest =
        suggested_packs(cell_int(line[2]), cell_int(line[3]), cell_int(line[5]), cell_int(line[4]));
    rows.push_back({std::move(line[0]), std::move(line[1]), std::move(line[2]), std::move(line[3]),
                    std::move(line[4]), suggest, std::move(line[6])});
  }
  using enum ColumnKind;
  return report_result("low_stock",
                       {report_column("name", "Medicine", Text), report_column("maker", "Maker", Text),
                        untotalled("stock", "Units in stock", Int), untotalled("reorder", "Reorder at", Int),
                        untotalled("on_order", "Packs on order", Int), untotalled("suggest", "Suggested packs", Int),
                        report_column("supplier", "Last supplier", Text)},
                       std::move(rows));
}

}  // namespace rv::app
