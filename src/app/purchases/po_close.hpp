#pragma once
// Giving up on an order: closing it (the shop stops waiting for what is still missing) or
// cancelling it (called off while nothing came in), with a reason.
#include <cstdint>
#include <string>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "app/purchases/po_detail.hpp"
#include "storage/identity.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

inline constexpr std::size_t kMaxPoReasonChars = 200;

struct ClosePoArgs {
  storage::RowId id;
  std::int64_t version = 0;
  bool cancel = false;
  std::string reason;
};

struct PoCloseRequest {
  storage::RowId id;
  std::int64_t version = 0;  // as the user saw it
  bool cancel = false;
  std::string reason;  // cleaned
  std::string po_no;
  storage::RowId supplier_id;
};

// One transaction (the caller holds the lock): the status closed or cancelled with the reason
// as closed_reason, only at the version the user saw (Conflict otherwise), and the audit entry
// "purchases.po_close" or "purchases.po_cancel" {po_no, reason} against the supplier.
AppResult<void> write_po_close(storage::Db& db, const Actor& actor, const PoCloseRequest& request);

// The body of close_po (the guard, purchases_write, is the caller's). Refusals: "Reason is too
// long (max 200)", "Give a reason"; under the lock NotFound "purchase order not found", "This
// order is no longer open" (received, closed or cancelled), and for a cancel "Goods already
// came in on this order — close it instead" while a posted bill names it. Answers the order's
// fresh detail.
AppResult<PoDetail> close_po(AppState& app, const Actor& actor, const ClosePoArgs& in);

}  // namespace rv::app
