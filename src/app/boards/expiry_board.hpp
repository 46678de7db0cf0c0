#pragma once
// The expiry and returns board: batches with stock that expire within 90 days or have expired,
// in columns by days left; debit notes still waiting for the supplier's credit, or credited in
// the last 90 days; and the write-offs of the last 90 days. Values are at cost for a user with
// the admin or store role (as main or extra role), else at MRP. Computed on each call.
#include <cstdint>

#include "app/boards/board.hpp"
#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "domain/dates.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

// Expired batches and those still to expire are capped apart, so that old expired stock can't
// push the 30/60/90-day cards off the board.
inline constexpr std::int64_t kExpiringBatchCards = 1200;
inline constexpr std::int64_t kExpiredBatchCards = 1200;
inline constexpr std::int64_t kDebitNoteCards = 600;
inline constexpr std::int64_t kWriteOffCards = 300;

// The board for the business date `today`; the caller holds the database lock. Batch cards
// (expiry, then name), debit-note cards (newest first), write-off cards (newest first).
storage::StorageResult<Board> build_expiry_board(storage::Db& db, const domain::Date& today, bool costs);

// The body of expiry_board: any signed-in user; the board of today under one hold of the lock.
AppResult<Board> expiry_board(AppState& app, const Actor& actor);

}  // namespace rv::app
