#include "app/purchases/reorder_list.hpp"

#include <algorithm>

#include "app/frame/locked_read.hpp"
#include "domain/dates.hpp"
#include "domain/try.hpp"
#include "storage/row_reads.hpp"
#include "storage/rows.hpp"

namespace rv::app {
namespace {

// Each levelled medicine's stock is summed once, from the in-stock batches' index (a batch
// never holds less than nothing, so leaving out the empty ones changes no sum), beside what the
// medicines' stock index holds; the rest of a medicine is read for the listed ones only. The latest paid
// line of a medicine is sought through that medicine's own lines, and only where it matters:
// with a supplier, for every medicine low on stock; without one, for the 500 listed.
constexpr std::string_view kReorderSql =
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
    "SELECT s.id, s.name, m.manufacturer, m.pack_label, s.pack_size, s.units, s.reorder_units,\n"
    "  p.supplier_id, p.supplier_name, l.rate, coalesce(o.packs, 0)\n"
    "FROM listed s\n"
    "JOIN medicines m ON m.id = s.id\n"
    "LEFT JOIN purchase_lines l ON l.id = (\n"
    "  SELECT l2.id FROM purchase_lines l2 JOIN purchases p2 ON p2.id = l2.purchase_id\n"
    "  WHERE l2.medicine_id = s.id AND p2.status = 'posted' AND l2.qty > 0\n"
    "  ORDER BY p2.received_date DESC, p2.created_at DESC LIMIT 1)\n"
    "LEFT JOIN purchases p ON p.id = l.purchase_id\n"
    "LEFT JOIN ordered o ON o.medicine_id = s.id\n"
    "ORDER BY (s.units * 1.0 / s.reorder_units), s.name COLLATE NOCASE";

storage::StorageResult<ReorderLine> map_reorder_row(const storage::Stmt& s) {
  ReorderLine line;
  RV_ASSIGN(line.medicine_id, storage::column_row_id(s, 0));
  line.name = s.text(1);
  line.manufacturer = s.text(2);
  line.pack_label = s.text(3);
  line.pack_size = s.int64(4);
  line.stock_units = s.int64(5);
  line.reorder_units = s.int64(6);
  RV_ASSIGN(line.last_supplier_id, storage::column_opt_row_id(s, 7));
  line.last_supplier = s.opt_text(8);
  line.last_rate = s.opt_int64(9);
  line.on_order = s.int64(10);
  line.suggest_packs = suggest_packs(line.stock_units, line.reorder_units, line.pack_size, line.on_order);
  return line;
}

}  // namespace

std::int64_t suggest_packs(std::int64_t stock_units, std::int64_t reorder_units,
                           std::int64_t pack_size, std::int64_t on_order) {
  const std::int64_t need = std::max<std::int64_t>(2 * reorder_units - stock_units, 0);
  const std::int64_t pack = std::max<std::int64_t>(pack_size, 1);
  const std::int64_t packs = (need + pack - 1) / pack;
  const std::int64_t suggest = std::max<std::int64_t>(packs - on_order, 0);
  return on_order <= 0 && suggest == 0 ? 1 : suggest;
}

storage::StorageResult<std::vector<ReorderLine>> load_reorder_list(
    storage::Db& db, std::string_view expiry_from,
    const std::optional<storage::RowId>& supplier_id) {
  RV_ASSIGN(auto stmt, db.prepare(kReorderSql));
  stmt.bind(1, expiry_from);
  stmt.bind(2, supplier_id ? supplier_id->text() : std::string());
  return storage::collect_rows(stmt, map_reorder_row);
}

AppResult<std::vector<ReorderLine>> reorder_list(AppState& app, const Actor&,
                                                 const ReorderListArgs& in) {
  const std::string today = domain::today_text();
  return read_locked(app, [&](storage::Db& db) { return load_reorder_list(db, today, in.supplier_id); });
}

}  // namespace rv::app
