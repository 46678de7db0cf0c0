/*
 * Turns the medicines found by the low-stock query into reorder lines, adding a suggested number
 * of packs to each. Order, filter and row limit come from the query, whose sequence is kept here.
 */
#include "app/purchases/reorder_list.hpp"

#include <algorithm>

#include "app/base/locked_read.hpp"
#include "domain/dates.hpp"
#include "domain/try.hpp"
#include "storage/purchases/reorder_store.hpp"

namespace rv::app {

// Rounds up to whole packs. Stock 5 at level 10 needs 15 units, which is 2 packs of 10; 1 on order
// leaves 1. A pack_size below 1 counts as 1, which avoids dividing by zero.
std::int64_t suggest_packs(std::int64_t stock_units, std::int64_t reorder_units,
                           std::int64_t pack_size, std::int64_t on_order) {
  const std::int64_t need = std::max<std::int64_t>(2 * reorder_units - stock_units, 0);
  const std::int64_t pack = std::max<std::int64_t>(pack_size, 1);
  const std::int64_t packs = (need + pack - 1) / pack;
  const std::int64_t suggest = std::max<std::int64_t>(packs - on_order, 0);
  // Zero is returned only when packs are already on order.
  return on_order <= 0 && suggest == 0 ? 1 : suggest;
}

storage::StorageResult<std::vector<ReorderLine>> load_reorder_list(
    storage::Db& db, std::string_view expiry_from,
    const std::optional<storage::RowId>& supplier_id) {
  RV_ASSIGN(std::vector<storage::LowStockMedicine> low,
            storage::query_low_stock(db, expiry_from, supplier_id));
  std::vector<ReorderLine> lines;
  lines.reserve(low.size());
  for (storage::LowStockMedicine& m : low) {
    const std::int64_t packs = suggest_packs(m.stock_units, m.reorder_units, m.pack_size, m.on_order);
    lines.push_back({std::move(m.medicine_id), std::move(m.name), std::move(m.manufacturer),
                     std::move(m.pack_label), m.pack_size, m.stock_units, m.reorder_units, packs,
                     std::move(m.last_supplier_id), std::move(m.last_supplier), m.last_rate,
                     m.on_order});
  }
  return lines;
}

AppResult<std::vector<ReorderLine>> reorder_list(AppState& app, const Actor&,
                                                 const ReorderListArgs& in) {
  // Owns the text that the string_view parameter refers to during the query.
  const std::string today = domain::today_text();
  return read_locked(app, [&](storage::Db& db) { return load_reorder_list(db, today, in.supplier_id); });
}

}  // namespace rv::app
