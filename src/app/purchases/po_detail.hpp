#pragma once
// What every purchase-order screen gets: the order, its lines, the records of its medicines
// and supplier, the shop's settings and whether it may still be changed; and the order list.
#include <vector>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "storage/purchases/purchase_order_store.hpp"
#include "app/settings/shop_settings.hpp"
#include "storage/identity.hpp"
#include "storage/medicines/medicine.hpp"
#include "storage/sqlite.hpp"
#include "storage/suppliers/supplier.hpp"

namespace rv::app {

struct PoDetail {
  storage::PurchaseOrder po;
  std::vector<storage::PurchaseOrderLine> lines;       // position order
  std::vector<storage::Medicine> medicines;   // each medicine once, in the order of its first line
  storage::Supplier supplier;
  ShopSettings shop;
  bool editable = false;  // open, and nothing received on any line
};

// The caller holds the lock. `shop` is only copied into the answer. NotFound "purchase order
// not found" for no live order.
AppResult<PoDetail> load_po_detail(storage::Db& db, const storage::RowId& id, const ShopSettings& shop);

struct PoIdArgs {
  storage::RowId id;
};
struct ListPosArgs {
  storage::PoQuery query;
};

// The body of po_detail (the guard, the purchases view rule, is the caller's).
AppResult<PoDetail> po_detail(AppState& app, const Actor& actor, const PoIdArgs& in);

// The body of list_pos (the guard, the purchases view rule, is the caller's): "Search text is
// too long" for more than 100 characters before trimming.
AppResult<storage::PoPage> list_pos(AppState& app, const Actor& actor, const ListPosArgs& in);

}  // namespace rv::app
