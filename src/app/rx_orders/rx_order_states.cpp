/*
 * Moves an order between statuses and ticks its lines as packed. The two public entry points load
 * the order under the lock, test whether the change is allowed, write it in one transaction under
 * the same hold, then release the lock and read the order back. A move by hand is audited; a tick
 * is not, though it may shift the status to packing by itself.
 */
#include "app/rx_orders/rx_order_states.hpp"

#include <utility>

#include <fmt/format.h>

#include "app/base/mapped.hpp"
#include "app/base/text_input.hpp"
#include "app/base/transaction.hpp"
#include "app/rx_orders/rx_order_reads.hpp"
#include "app/sales/unaudited.hpp"
#include "domain/dates.hpp"
#include "domain/try.hpp"
#include "storage/rx_orders/rx_order_store.hpp"

namespace rv::app {
// The order of the tests picks the message: a closed order is named as such before the target is
// looked at, so moving a delivered order to delivered says it is billed, not that it is already
// there.
RxMoveRule rx_move_rule(RxStatus from, RxStatus to) {
  if (from == RxStatus::Delivered) return {RxMoveNeed::Refused, "This order is already billed"};
  if (from == RxStatus::Cancelled) return {RxMoveNeed::Refused, "This order was cancelled"};
  if (to == RxStatus::Delivered) return {RxMoveNeed::Refused, "Bill it at the counter to deliver it"};
  if (to == from) return {RxMoveNeed::Refused, "It is already there"};
  if (to == RxStatus::OnHold || to == RxStatus::Cancelled) return {RxMoveNeed::Reason, {}};
  if (to == RxStatus::Ready) return {RxMoveNeed::AllPacked, {}};
  // Left over are moves to queue or packing from another open status, which need nothing.
  return {RxMoveNeed::Nothing, {}};
}

AppResult<void> write_rx_move(storage::Db& db, const Actor& actor, const RxOrder& order, RxStatus to,
                              const std::string& reason) {
  AuditNote note(actor.user_id, "rx.move", storage::AuditEntity{std::string(kRxOrdersTable), order.id},
                 {{"from", wire::wire_name(order.status)},
                  {"order_no", order.order_no},
                  {"reason", reason},
                  {"to", wire::wire_name(to)}});
  return in_transaction(db, std::move(note), [&](storage::Db& tx) {
    // Passes the version of the order as loaded, so the write applies to the very state the rule
    // was tested on.
    return storage::move_rx_order(tx, actor.identity, order.id, order.version, to, domain::now_ms(), reason);
  });
}

AppResult<RxOrderDetail> change_rx_status(AppState& app, const Actor& actor, const MoveRxArgs& in) {
  const std::string today = domain::today_text();
  // Cleaned before the lock is taken; a reason of blanks only is empty from here on and fails the
  // test below.
  RV_ASSIGN(std::string reason, clean_text_input(in.reason, kMaxRxReason, "Reason"));
  {
    RV_ASSIGN(DbGuard db, lock_db(app));
    RV_ASSIGN(RxOrder order, read_or_map(storage::load_rx_order(*db, in.id, today)));
    // Tested before the rule, so a user with an outdated screen is told to reload and not given a
    // refusal about a status they haven't seen.
    if (order.version != in.version) return std::unexpected(map_storage_error(storage::StorageError::conflict()));
    const RxMoveRule rule = rx_move_rule(order.status, in.to);
    if (rule.need == RxMoveNeed::Refused) return std::unexpected(validation_error(std::string(rule.refusal)));
    if (rule.need == RxMoveNeed::Reason && reason.empty()) return std::unexpected(validation_error("Give a reason"));
    // Without the test for at least one line, an empty order would pass as 0 of 0 packed. With 2
    // of 3 ticked, the message says "2 of 3 done".
    if (rule.need == RxMoveNeed::AllPacked && (order.lines < 1 || order.packed < order.lines)) {
      return std::unexpected(validation_error(
          fmt::format("Tick every medicine as packed first ({} of {} done)", order.packed, order.lines)));
    }
    RV_TRY(write_rx_move(*db, actor, order, in.to, reason));
  }
  return load_rx_detail(app, actor, {in.id});
}

storage::StorageResult<void> write_rx_line_packed(storage::Db& db, const Actor& actor, const storage::RowId& line_id,
                                                  bool packed, RxStatus status, const storage::RowId& order_id) {
  return unaudited_transaction(db, [&](storage::Db& tx) -> storage::StorageResult<void> {
    RV_TRY(storage::set_rx_line_packed(tx, actor.identity, line_id, packed));
    // The first tick takes a queued order to packing, and removing a tick takes a ready one back
    // there. In other statuses, such as on hold, only the line changes.
    const bool starts_packing = packed ? status == RxStatus::Queue : status == RxStatus::Ready;
    if (starts_packing) {
      RV_TRY(storage::set_rx_status(tx, actor.identity, order_id, std::nullopt, RxStatus::Packing, domain::now_ms()));
    }
    return {};
  });
}

AppResult<RxOrderDetail> tick_rx_line(AppState& app, const Actor& actor, const PackRxLineArgs& in) {
  const std::string today = domain::today_text();
  // Declared outside the block because the read back needs it after the lock is released.
  storage::RowId order_id;
  {
    RV_ASSIGN(DbGuard db, lock_db(app));
    // The caller knows just the line, so its order is found first; that order's status decides
    // whether the tick is allowed.
    RV_ASSIGN(std::optional<storage::RowId> found, read_or_map(storage::find_rx_line_order(*db, in.line_id)));
    if (!found) return std::unexpected(AppError::not_found("order line not found"));
    order_id = *found;
    RV_ASSIGN(RxOrder order, read_or_map(storage::load_rx_order(*db, order_id, today)));
    if (rx_order_closed(order.status)) return std::unexpected(validation_error("This order is closed"));
    RV_TRY(read_or_map(write_rx_line_packed(*db, actor, in.line_id, in.packed, order.status, order_id)));
  }
  return load_rx_detail(app, actor, {order_id});
}

}  // namespace rv::app
