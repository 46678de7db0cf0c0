#pragma once
// Whether a bill may still be cancelled: the refusals that the cancellation applies and that
// the bill screen shows before anyone tries. The caller holds the database lock.
#include <string_view>

#include "app/frame/app_error.hpp"
#include "storage/sales/sale.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

// First refusal wins (Validation): "This bill is already cancelled"; a bill of another day
// than `today` ("Only today's bills can be cancelled. Take the medicines back with a return
// instead."); a bill with a live return ("Medicines already came back on this bill. Return
// the rest instead."). A read failure is mapped.
AppResult<void> check_bill_cancellable(storage::Db& db, const storage::Sale& sale, std::string_view today);

}  // namespace rv::app
