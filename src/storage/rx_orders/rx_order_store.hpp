#pragma once
// Prescription orders: the rows made, edited, packed and moved, and the reads of one order, its
// lines, the board's orders and their barcodes, and the look-ups of the operations that write
// them. All run on the caller's connection with the database lock held, the writers inside the
// caller's transaction; none begins, commits or audits, nor looks at whether a change is
// allowed.
//
// `date` ("%Y-%m-%d") is the day against which batch expiry is compared: only batches
// expiring on it or later price the estimate and count as stock. An empty date counts every
// live batch.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/identity.hpp"
#include "storage/rx_orders/rx_order.hpp"
#include "storage/sqlite.hpp"

namespace rv::storage {

// The order in the queue since `now` (its creation time too) and its lines from position 1;
// answers the lines' new ids in list order.
StorageResult<std::vector<RowId>> insert_rx_order(Db& db, const InstallIdentity& identity, const RowId& id,
                                                  std::int64_t now, const NewRxOrder& made,
                                                  const RxOrderData& data);
// The order's data rewritten with the version the user saw (Conflict otherwise; NotFound
// "rx_orders" when it is gone): the old lines (its live ones, as read) soft-deleted and the
// data's lines written from position 1; answers their new ids in list order.
StorageResult<std::vector<RowId>> rewrite_rx_order_rows(Db& db, const InstallIdentity& identity, const RowId& id,
                                                        std::int64_t version, const RxOrderData& data,
                                                        const std::vector<RxOrderLine>& old_lines);
// A line ticked as packed or not.
StorageResult<void> set_rx_line_packed(Db& db, const InstallIdentity& identity, const RowId& line_id, bool packed);
// The order's status since `at`. With an expected version the row must still carry it
// (Conflict, or NotFound "rx_orders" when it is gone).
StorageResult<void> set_rx_status(Db& db, const InstallIdentity& identity, const RowId& id,
                                  std::optional<std::int64_t> expected_version, domain::RxStatus status,
                                  std::int64_t at);
// A user's move, version-checked: to on_hold the reason is the hold reason, to cancelled the
// cancel reason; any other move clears the hold reason.
StorageResult<void> move_rx_order(Db& db, const InstallIdentity& identity, const RowId& id, std::int64_t version,
                                  domain::RxStatus to, std::int64_t at, std::string_view reason);
// Delivered by the bill.
StorageResult<void> mark_rx_delivered(Db& db, const InstallIdentity& identity, const RowId& id, std::int64_t at,
                                      const RowId& sale_id);
// Back on the ready shelf, its bill gone, to be billed under a new request id.
StorageResult<void> return_rx_to_ready(Db& db, const InstallIdentity& identity, const RowId& id, std::int64_t at,
                                       const RowId& bill_request_id);

// The live order; NotFound "order" for an unknown or soft-deleted id. A stored status or
// source outside its enumeration fails as a conversion of that column; any delivery other than
// "home" reads as pickup.
StorageResult<RxOrder> load_rx_order(Db& db, const RowId& id, std::string_view date);

// The order's live lines in position order (empty when it has none), with their medicines'
// pack, barcode, rack and stock as they are now.
StorageResult<std::vector<RxOrderLine>> load_rx_lines(Db& db, const RowId& order_id, std::string_view date);

// Both of the above, for one date.
StorageResult<RxOrderDetail> read_rx_detail(Db& db, const RowId& id, std::string_view date);

// The board's orders, oldest status change first, at most `limit`: the open ones, and those
// delivered or cancelled at `closed_since` (UTC ms) or later.
StorageResult<std::vector<RxOrder>> list_rx_board_orders(Db& db, std::string_view date, std::int64_t closed_since,
                                                         std::int64_t limit);
// The board's query with its parameters unbound, for a look at its plan.
std::string rx_board_orders_sql();

// The distinct barcodes of the medicines on the order's live lines.
StorageResult<std::vector<std::string>> list_rx_order_barcodes(Db& db, const RowId& order_id);

// The order made with this request id, if any.
StorageResult<std::optional<RowId>> find_rx_by_request(Db& db, const RowId& request_id);
// The order of a live line, if any.
StorageResult<std::optional<RowId>> find_rx_line_order(Db& db, const RowId& line_id);
// The live order whose counter bill starts with this request id, if any.
StorageResult<std::optional<RxOrderLink>> find_rx_by_bill_request(Db& db, const RowId& bill_request_id);
// The live order delivered by this bill, if any.
StorageResult<std::optional<RxOrderLink>> find_rx_by_sale(Db& db, const RowId& sale_id);

}  // namespace rv::storage
