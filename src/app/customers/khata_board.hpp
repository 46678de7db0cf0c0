#pragma once
// The khata's follow-up board: one card for every customer who owes the shop money and for
// every customer who paid something in the last 14 days, in four lanes: "due", "reminded"
// (a reminder went out after the last bill), "promised" (an open promise) and "collected"
// (nothing owed any more). Computed on each call; writes nothing.
#include <optional>
#include <string>

#include "app/boards/board.hpp"
#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "domain/dates.hpp"
#include "domain/money.hpp"
#include "storage/customers/customer.hpp"
#include "storage/customers/khata_store.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

// What is gathered for one customer before its card is made.
struct KhataBoardRow {
  storage::Customer customer;
  std::optional<storage::KhataPromise> promise;      // the open promise
  std::optional<std::string> last_paid_on;  // latest payment's entry date, whenever made
  std::optional<std::string>
      owing_since;                // entry date of the row that last took the balance above 0
  domain::Paise paid_lately = 0;  // payments dated on or after the window start
};

// The card of one row by the lane rule (first match): balance 0 or below "collected"; an open
// promise "promised" ("By {}" blue, "Missed {}" red once its date has passed); a reminder after
// the last posted bill "reminded"; over a credit limit "Over limit"; otherwise "Due".
BoardCard make_khata_card(const KhataBoardRow& row, const domain::Date& today);

// The whole board for the given business date: at most 900 customers by name (ASCII case
// ignored), two queries per customer on statements prepared once. The caller holds the
// database lock. Any failure ends the build with no partial board.
storage::StorageResult<Board> build_khata_board(storage::Db& db, const domain::Date& today);

// The body of khata_board (the guard, customers_read, is the caller's): the board of today,
// built under one hold of the database lock.
AppResult<Board> khata_board(AppState& app, const Actor& actor);

}  // namespace rv::app
