#pragma once
// Reading purchase orders: one order, its lines, the filtered list, and the order as a bill
// sees it. The caller holds the database lock.
#include <optional>
#include <vector>

#include "storage/identity.hpp"
#include "storage/purchases/purchase_order.hpp"
#include "storage/sqlite.hpp"

namespace rv::storage {

// One live order; NotFound "purchase order" when there is none. A stored status outside the
// five fails the read.
StorageResult<PurchaseOrder> load_purchase_order(Db& db, const RowId& id);
// The order's live lines in position order.
StorageResult<std::vector<PurchaseOrderLine>> load_purchase_order_lines(Db& db, const RowId& po_id);

// Newest order date first, then newest made. The search matches inside the order number or the
// supplier name copied on the order.
StorageResult<PoPage> query_purchase_orders(Db& db, const PoQuery& query);

// The order made with this request id, if any.
StorageResult<std::optional<RowId>> find_po_by_request(Db& db, const RowId& request_id);

// The order, whatever its deleted_at; NotFound "purchase order" when there is none.
StorageResult<PoHead> load_po_head(Db& db, const RowId& po_id);
// The order's live lines in position order, with what came in on each.
StorageResult<std::vector<PoLineReceived>> load_po_lines(Db& db, const RowId& po_id);

}  // namespace rv::storage
