#pragma once
// Purchase orders: their rows as made, changed, sent, received against and closed, and the
// reads of one order, its lines, the filtered list and the order as a bill sees it. The caller
// holds the database lock; the writers run inside the caller's transaction and neither begin,
// commit nor audit.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "storage/identity.hpp"
#include "storage/purchases/purchase_order.hpp"
#include "storage/sqlite.hpp"

namespace rv::storage {

// The order row with the id the caller made.
StorageResult<void> insert_purchase_order(Db& db, const InstallIdentity& identity, const RowId& id,
                                          const NewPurchaseOrder& order);
// One purchase_order_lines row per line, positions from 1.
StorageResult<void> insert_po_lines(Db& db, const InstallIdentity& identity, const RowId& po_id,
                                    const std::vector<NewPoLine>& lines);
// An order's estimate and note, with the version the user saw (Conflict otherwise; NotFound
// "purchase_orders" when it is gone).
StorageResult<void> update_purchase_order(Db& db, const InstallIdentity& identity, const RowId& id,
                                          std::int64_t version, domain::Paise est_total, std::string_view note);
// Every live line of the order soft-deleted, in position order.
StorageResult<void> delete_po_lines(Db& db, const InstallIdentity& identity, const RowId& po_id);
// What has come in on a line so far.
StorageResult<void> set_po_line_received(Db& db, const InstallIdentity& identity, const RowId& line_id,
                                         std::int64_t received);
// The order's status, and its closed_reason when a reason is given. With an expected version
// the order must still carry it (Conflict otherwise); NotFound "purchase_orders" when there is
// no live order.
StorageResult<void> set_po_status(Db& db, const InstallIdentity& identity, const RowId& id, domain::PoStatus status,
                                  std::optional<std::int64_t> expected_version = std::nullopt,
                                  std::optional<std::string_view> reason = std::nullopt);
// Stamps sent_at (no version check); a later sending overwrites it.
StorageResult<void> mark_po_sent(Db& db, const InstallIdentity& identity, const RowId& id, std::int64_t sent_at);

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
