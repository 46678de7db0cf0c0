/*
 * Reads one order with its lines under the database lock, with today's date fixed before the lock
 * is taken.
 */
#include "app/rx_orders/rx_order_reads.hpp"

#include <string>

#include "app/base/locked_read.hpp"
#include "domain/dates.hpp"

namespace rv::app {

AppResult<RxOrderDetail> load_rx_detail(AppState& app, const Actor&, const RxOrderIdArgs& in) {
  const std::string today = domain::today_text();
  return read_locked(app, [&](storage::Db& db) { return storage::read_rx_detail(db, in.id, today); });
}

}  // namespace rv::app
