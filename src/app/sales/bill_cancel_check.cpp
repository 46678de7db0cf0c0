/*
 * Tests a bill's status, then its date, then its returns, and stops at the first refusal without
 * writing anything.
 */
#include "app/sales/bill_cancel_check.hpp"

#include "storage/sales/sale_return_store.hpp"

namespace rv::app {

AppResult<void> check_bill_cancellable(storage::Db& db, const storage::Sale& sale, std::string_view today) {
  if (sale.status == domain::DocStatus::Cancelled) {
    return std::unexpected(validation_error("This bill is already cancelled"));
  }
  // Compared as text, so `today` must be in the same format as bill_date.
  if (sale.bill_date != today) {
    return std::unexpected(
        validation_error("Only today's bills can be cancelled. Take the medicines back with a return instead."));
  }
  // Queried last: cancelled or older bills never cost this read.
  auto returns = storage::list_bill_returns(db, sale.id);
  if (!returns) return std::unexpected(map_storage_error(returns.error()));
  if (!returns->empty()) {
    return std::unexpected(validation_error("Medicines already came back on this bill. Return the rest instead."));
  }
  return {};
}

}  // namespace rv::app
