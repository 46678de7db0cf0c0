#pragma once
// Cancelling a bill of today as a whole: the bill keeps its number and shows as cancelled. An
// older bill, or one from which medicines already came back, is returned instead.
#include <string_view>

#include "app/frame/app_error.hpp"
#include "storage/sales/sale.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

// Nothing when the bill may be cancelled on `today`; otherwise Validation, first refusal
// wins: "This bill is already cancelled", "Only today's bills can be cancelled. Take the
// medicines back with a return instead.", "Medicines already came back on this bill. Return
// the rest instead." The caller holds the database lock. The bill page shows the same
// sentence as the bill's cancel_blocked.
AppResult<void> check_bill_cancellable(storage::Db& db, const storage::Sale& bill, std::string_view today);

}  // namespace rv::app
