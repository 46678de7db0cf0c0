#pragma once
// The states of a prescription order and the work that moves it: the one writer of its
// status, the move rules with what each move needs, and packing (ticking lines as they go into
// the bag). on_hold, queue, packing and ready are open; delivered (its bill was posted) and
// cancelled are closed. Only billing delivers an order, and only cancelling that bill takes it
// back to ready.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "app/rx_orders/rx_order.hpp"
#include "storage/identity.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

inline constexpr std::size_t kMaxRxReason = 200;

// What a user's move from one state to another needs, or the sentence that refuses it.
enum class RxMoveNeed : std::uint8_t { Nothing, Reason, AllPacked, Refused };
struct RxMoveRule {
  RxMoveNeed need = RxMoveNeed::Nothing;
  std::string_view refusal;  // for Refused
};
// In this order: from delivered "This order is already billed"; from cancelled "This order was
// cancelled"; to delivered "Bill it at the counter to deliver it"; to the same state "It is
// already there"; to on_hold or cancelled a reason; to ready every line packed.
RxMoveRule rx_move_rule(RxStatus from, RxStatus to);

struct MoveRxArgs {
  storage::RowId id;
  std::int64_t version = 0;
  RxStatus to = RxStatus::Queue;
  std::string reason;
};
struct PackRxLineArgs {
  storage::RowId line_id;
  bool packed = false;
};

// The body of move_rx (the guard, sales_write, is the caller's). In this order: the reason
// cleaned ("Reason is too long (max 200)"); under the lock NotFound "order not found"; a
// version other than the order's is Conflict; the refusals of rx_move_rule; "Give a reason";
// "Tick every medicine as packed first ({packed} of {lines} done)" (an order without lines
// cannot be ready). The move: to on_hold stores the reason as hold_reason, to cancelled as
// cancel_reason, to queue, packing or ready clears hold_reason; one audit entry "rx.move"
// {from, order_no, reason, to}. Answers the order as read after the lock was given back.
AppResult<RxOrderDetail> change_rx_status(AppState& app, const Actor& actor, const MoveRxArgs& in);

// The move transaction: the move with the version, then the audit entry. The caller holds the
// lock.
AppResult<void> write_rx_move(storage::Db& db, const Actor& actor, const RxOrder& order, RxStatus to,
                              const std::string& reason);

// The body of pack_rx_line: NotFound "order line not found" for an unknown line or one an edit
// replaced, NotFound "order not found", "This order is closed"; then the tick. Ticking in the
// queue or unticking in ready moves the order to packing; nothing else changes its status, and
// ticking the last line does not make it ready. No audit entry.
AppResult<RxOrderDetail> tick_rx_line(AppState& app, const Actor& actor, const PackRxLineArgs& in);

// The tick transaction for an order in `status` (the caller holds the lock): the line's
// `packed` without a version check, and the status change above, also without one.
storage::StorageResult<void> write_rx_line_packed(storage::Db& db, const Actor& actor, const storage::RowId& line_id,
                                                  bool packed, RxStatus status, const storage::RowId& order_id);

}  // namespace rv::app
