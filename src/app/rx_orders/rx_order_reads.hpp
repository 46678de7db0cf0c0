#pragma once
// The body of rx_detail: the order and its live lines as the store reads them
// (storage/rx_orders/rx_order_store.hpp), as of today's business date.
#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "app/rx_orders/rx_order.hpp"
#include "storage/identity.hpp"
#include "storage/rx_orders/rx_order_store.hpp"

namespace rv::app {

struct RxOrderIdArgs {
  storage::RowId id;
};

// The guard, sales_write, is the caller's; under one hold of the database lock. NotFound
// "order not found".
AppResult<RxOrderDetail> load_rx_detail(AppState& app, const Actor& actor, const RxOrderIdArgs& in);

}  // namespace rv::app
