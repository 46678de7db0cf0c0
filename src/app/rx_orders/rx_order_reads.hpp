#pragma once
// The reads behind every operation on prescription orders: the order select list and its row
// mapper, the order and its live lines by id, and the body of rx_detail. All run on the
// caller's connection with the database lock held; none writes.
//
// `date` ("%Y-%m-%d") is the day against which batch expiry is compared: only batches
// expiring on it or later price the estimate and count as stock. An empty date counts every
// live batch.
#include <string>
#include <string_view>
#include <vector>

#include "app/frame/app_error.hpp"
#include "app/frame/app_state.hpp"
#include "app/frame/guards.hpp"
#include "app/rx_orders/rx_order.hpp"
#include "storage/identity.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

// "SELECT <the 27 columns of RxOrder> FROM rx_orders o LEFT JOIN users u … LEFT JOIN sales s
// …", with the date bound as ?1; a caller adds its WHERE and ORDER BY (its own parameters from
// ?2) and reads the rows with map_rx_order.
std::string_view rx_order_select();

// One row of rx_order_select. A stored status or source outside its enumeration fails as a
// conversion of that column; any delivery other than "home" reads as pickup.
storage::StorageResult<RxOrder> map_rx_order(const storage::Stmt& row);

// The live order; NotFound "order" for an unknown or soft-deleted id.
storage::StorageResult<RxOrder> load_rx_order(storage::Db& db, const storage::RowId& id, std::string_view date);

// The order's live lines in position order (empty when it has none), with their medicines'
// pack, barcode, rack and stock as they are now.
storage::StorageResult<std::vector<RxOrderLine>> load_rx_lines(storage::Db& db, const storage::RowId& order_id,
                                                              std::string_view date);

// Both of the above, for one date.
storage::StorageResult<RxOrderDetail> read_rx_detail(storage::Db& db, const storage::RowId& id, std::string_view date);

struct RxOrderIdArgs {
  storage::RowId id;
};

// The body of rx_detail (the guard, sales_write, is the caller's): the order as of today's
// business date, under one hold of the database lock. NotFound "order not found".
AppResult<RxOrderDetail> load_rx_detail(AppState& app, const Actor& actor, const RxOrderIdArgs& in);

}  // namespace rv::app
