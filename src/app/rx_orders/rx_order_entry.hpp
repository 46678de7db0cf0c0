#pragma once
// Taking a prescription order down and changing it: the checks of what was typed, the
// creation with its number, lines and audit entry, and the rewrite of an order that is not
// yet closed (its lines replaced, packing ticks carried over to equal lines).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "app/rx_orders/rx_order.hpp"
#include "domain/dates.hpp"
#include "storage/identity.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

inline constexpr std::size_t kMaxRxLines = 100;
inline constexpr std::int64_t kMaxRxLineUnits = 100'000;
inline constexpr std::int64_t kMaxRxDaysAhead = 90;

struct CreateRxArgs {
  storage::RowId request_id;
  RxInput input;
};
struct UpdateRxArgs {
  storage::RowId id;
  std::int64_t version = 0;
  RxInput input;
};

// The input cleaned and checked for the business date `today`; the first fault is the answer
// (Validation unless said): "Wanted by is not a valid date" (trimmed, exactly "%Y-%m-%d" of a
// real day), "Wanted-by date is too far ahead" (after today + 90 days; past dates pass); the
// texts cleaned ("Name" 120, the phone normalised with its own refusal, "Address" 300,
// "Patient" 120, "Doctor" 120, "Note" 500; "{} is too long (max {})"); "Add the customer's
// name or phone" (no name, no customer, no phone digits); "Add the address for home
// delivery"; "At most 100 medicines on one order" (none at all is fine). Then under one hold
// of the database lock: NotFound "customer not found"; per line "Quantity must be more than
// zero" (units outside 1..100000), NotFound "medicine not found", the line note ("Line note"
// 200). Inactive customers and medicines are taken; a line keeps the medicine's name now.
AppResult<RxOrderData> check_rx_input(AppState& app, const RxInput& in, const domain::Date& today);

// The create transaction (the caller holds the lock): the next "rx:{fy}" number as
// "{prefix}RX/{fy}/{seq:06}", the order in queue with a new bill request id, its lines from
// position 1, and the audit entry "rx.create" {lines, order_no, source}. Answers the new id; a
// failure uses no number and leaves nothing behind.
AppResult<storage::RowId> create_rx_order(storage::Db& db, std::string_view fy, std::string_view invoice_prefix,
                                          const Actor& actor, const storage::RowId& request_id,
                                          const RxOrderData& data);

// The body of create_rx (the guard, sales_write, is the caller's). A request id already on an
// order (soft-deleted ones too) answers that order without looking at the input; otherwise
// the checks, then the create. When an overlapping call with the same request id wrote its
// order first, the unique index refuses this one's insert and that order is answered.
AppResult<RxOrderDetail> create_rx(AppState& app, const Actor& actor, const CreateRxArgs& in);

// The edit transaction (the caller holds the lock): the ten editable columns with the version
// the user saw (Conflict otherwise), the old lines soft-deleted and the new ones written from
// position 1, each new line ticked when an old packed line had its medicine and units, a
// ready order with a line left unpacked sent back to packing, and the audit entry "rx.edit"
// {lines, order_no}.
AppResult<void> rewrite_rx_order(storage::Db& db, const Actor& actor, const storage::RowId& id,
                                 std::int64_t version, const RxOrderData& data, const RxOrder& before);

// The body of update_rx: the checks first, then under the lock NotFound "order not found",
// "This order is closed" for a delivered or cancelled order, and the rewrite. Orders on hold,
// queued, packing or ready may be edited.
AppResult<RxOrderDetail> edit_rx_order(AppState& app, const Actor& actor, const UpdateRxArgs& in);

}  // namespace rv::app
