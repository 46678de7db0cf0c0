#pragma once
// The prescription-order board: every open order as a card in the column of its state, and the
// orders delivered or cancelled in the last three days (a cancelled card stands in
// "delivered"), oldest status change first. Computed on each call; writes nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "app/boards/board.hpp"
#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "app/rx_orders/rx_order.hpp"
#include "domain/dates.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

inline constexpr std::int64_t kRxBoardCards = 1000;
// Closed orders stay on the board this long after their last status change (UTC ms).
inline constexpr std::int64_t kRxClosedShownMs = 259'200'000;

// The card of one order. Late: a wanted-by date before today on an open order; the chip by
// status (the hold reason or "On hold", "Late" or the source, "{packed}/{lines} packed", "For
// pickup" or "To deliver", the bill number or "Billed", "Cancelled"), and a late order that is
// not on hold turns red. `barcodes` are its medicines' barcodes, the head of its codes.
BoardCard make_rx_card(const RxOrder& order, std::vector<std::string> barcodes, const domain::Date& today);

// The board at `now_ms` for the business date `today` (the caller holds the lock): at most
// kRxBoardCards orders. Any failure ends it with no partial board.
storage::StorageResult<Board> build_rx_board(storage::Db& db, const domain::Date& today, std::int64_t now_ms);

// The body of rx_board (the guard, sales_write, is the caller's), under one hold of the lock.
AppResult<Board> rx_board(AppState& app, const Actor& actor);

}  // namespace rv::app
