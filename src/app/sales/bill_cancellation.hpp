#pragma once
// Cancelling a bill of today as a whole: the bill keeps its number and shows as cancelled,
// every unit goes back to its batch, the credit it put on the khata comes off again and a
// prescription order billed through it goes back to the ready shelf. An older bill, or one
// from which medicines already came back, is returned instead.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "app/sales/bill_posting.hpp"
#include "app/sales/sale_detail.hpp"
#include "storage/sales/sale.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

// Nothing when the bill may be cancelled on `today`; otherwise Validation, first refusal
// wins: "This bill is already cancelled", "Only today's bills can be cancelled. Take the
// medicines back with a return instead.", "Medicines already came back on this bill. Return
// the rest instead." The caller holds the database lock. The bill page shows the same
// sentence as the bill's cancel_blocked.
AppResult<void> check_bill_cancellable(storage::Db& db, const storage::Sale& bill, std::string_view today);

// The one transaction of a cancellation on a connection whose lock the caller holds: the
// bill marked cancelled at `version` (Conflict when it moved on), its prescription order back
// to ready without a bill, one sale_return move per line, the khata credit reversed for a
// saved customer, and the audit entry "sales.cancel" {bill_no, reason, total}. Any failure
// rolls all of it back.
AppResult<void> write_bill_cancellation(storage::Db& db, const Actor& actor, const storage::Sale& bill,
                                        std::int64_t version, const std::string& reason,
                                        const std::vector<storage::SaleLine>& lines, const std::string& today);

struct CancelBillArgs {
  storage::RowId id;
  std::int64_t version = 0;
  std::string reason;
};

// The body of cancel_bill after its guard (sales_cancel): the reason cleaned to 200
// characters ("Give a reason for cancelling" when empty) before the database is touched, then
// under one hold of the lock the bill (NotFound "bill not found"), the refusals, the write and
// the bill read back as the bill page shows it.
AppResult<SaleDetail> cancel_bill(AppState& app, const Actor& actor, const CancelBillArgs& args);

}  // namespace rv::app

namespace rv::app::wire {
template <> const RecordSpec<CancelBillArgs>& WireRecord<CancelBillArgs>::layout();
}  // namespace rv::app::wire
