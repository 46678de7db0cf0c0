#include "app/sales/bill_cancellation.hpp"

namespace rv::app {

AppResult<void> check_bill_cancellable(storage::Db& db, const storage::Sale& bill, std::string_view today) {
  if (bill.status == domain::DocStatus::Cancelled) return std::unexpected(validation_error("This bill is already cancelled"));
  if (bill.bill_date != today) {
    return std::unexpected(
        validation_error("Only today's bills can be cancelled. Take the medicines back with a return instead."));
  }
  auto returned = db.query_row("SELECT 1 FROM sale_returns WHERE sale_id = ?1 AND deleted_at IS NULL", bill.id.text());
  if (!returned) return std::unexpected(map_storage_error(returned.error()));
  if (*returned) {
    return std::unexpected(validation_error("Medicines already came back on this bill. Return the rest instead."));
  }
  return {};
}

}  // namespace rv::app
