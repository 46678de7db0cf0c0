#pragma once
// Reading prescription orders: one order, its lines, the board's orders and their barcodes,
// and the look-ups of the operations that write them. All run on the caller's connection with
// the database lock held; none writes.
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
