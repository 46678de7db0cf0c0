/*
 * Builds the full view of one purchase order and answers the order list. read_po_detail gathers
 * the stored records, and load_po_detail maps its errors and adds the shop's settings for callers
 * that already hold the lock. po_detail is the way in for callers without the lock.
 */
#include "app/purchases/po_detail.hpp"

#include <algorithm>

#include "app/base/locked_read.hpp"
#include "app/base/mapped.hpp"
#include "app/base/text_input.hpp"
#include "domain/try.hpp"
#include "domain/unicode.hpp"
#include "storage/medicines/medicine_store.hpp"
#include "storage/suppliers/supplier_store.hpp"

namespace rv::app {
namespace {

storage::StorageResult<PoDetail> read_po_detail(storage::Db& db, const storage::RowId& id) {
  PoDetail d;
  RV_ASSIGN(d.po, storage::load_purchase_order(db, id));
  RV_ASSIGN(d.lines, storage::load_purchase_order_lines(db, id));
  // Lines for medicines A, B, A load two records, A then B: the third line finds A already listed.
  for (const storage::PurchaseOrderLine& line : d.lines) {
    const bool listed = std::ranges::any_of(
        d.medicines, [&](const storage::Medicine& m) { return m.id == line.medicine_id; });
    if (listed) continue;
    RV_ASSIGN(storage::Medicine medicine, storage::get_medicine(db, line.medicine_id, ""));
    d.medicines.push_back(std::move(medicine));
  }
  // Sending an order does not matter here; only the status and the received counts do.
  d.editable = d.po.status == domain::PoStatus::Open &&
               std::ranges::all_of(d.lines, [](const storage::PurchaseOrderLine& l) { return l.received == 0; });
  RV_ASSIGN(d.supplier, storage::load_supplier(db, d.po.supplier_id));
  return d;
}

}  // namespace

AppResult<PoDetail> load_po_detail(storage::Db& db, const storage::RowId& id, const ShopSettings& shop) {
  RV_ASSIGN(PoDetail detail, read_or_map(read_po_detail(db, id)));
  detail.shop = shop;
  return detail;
}

AppResult<PoDetail> po_detail(AppState& app, const Actor&, const PoIdArgs& in) {
  RV_ASSIGN(ShopSettings settings, load_settings(app));
  RV_ASSIGN(DbGuard db, lock_db(app));
  // Held in a variable so that a failed load also reaches unlock_db before its error is returned.
  auto detail = load_po_detail(*db, in.id, settings);
  unlock_db(std::move(db));
  return detail;
}

AppResult<storage::PoPage> list_pos(AppState& app, const Actor&, const ListPosArgs& in) {
  // Counts code points, not bytes, so text in a multi-byte script gets the same length limit.
  // Nothing is trimmed first: 101 spaces are refused.
  if (domain::count_code_points(in.query.q) > kMaxSearchChars) {
    return std::unexpected(validation_error("Search text is too long"));
  }
  return read_locked(app, [&](storage::Db& db) { return storage::query_purchase_orders(db, in.query); });
}

}  // namespace rv::app
