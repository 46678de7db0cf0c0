#pragma once
// The purchase board: what to order (low stock grouped by the supplier it was last bought
// from), orders waiting for goods or partly received, bills still owed and bills paid in the
// last 30 days. For users who buy or see costs (admin or store by any role). Computed on each
// call; nothing on it changes a record.
#include <cstdint>

#include "app/boards/board.hpp"
#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "domain/dates.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

// Paid bills stay on the board this many days after they were received.
inline constexpr std::int64_t kPaidBillDays = 30;

// The board for the business date `today`; the caller holds the database lock. Reorder cards
// (most urgent group first), order cards (newest first), bill cards (newest received first).
storage::StorageResult<Board> build_purchase_board(storage::Db& db, const domain::Date& today);

// The body of purchase_board (the guard, the purchases view rule, is the caller's).
AppResult<Board> purchase_board(AppState& app, const Actor& actor);

}  // namespace rv::app
