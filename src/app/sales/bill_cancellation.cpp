/*
 * Cancels a bill of the day and undoes what posting it did. cancel_bill cleans the reason, takes
 * the lock, loads and checks the bill, and passes it with its lines to write_bill_cancellation,
 * where one transaction marks the bill, frees its prescription order, puts the stock back and
 * reverses the credit. If a step fails, the error leaves the transaction's body and the later
 * steps do not run.
 */
#include "app/sales/bill_cancellation.hpp"

#include "app/auth/access.hpp"
#include "app/customers/khata_ledger.hpp"
#include "app/base/mapped.hpp"
#include "app/base/text_input.hpp"
#include "app/base/transaction.hpp"
#include "app/rx_orders/rx_order_states.hpp"
#include "app/wire/wire_enums.hpp"
#include "domain/dates.hpp"
#include "domain/try.hpp"
#include "storage/medicines/stock_ledger.hpp"
#include "storage/rx_orders/rx_order_store.hpp"
#include "storage/sales/prescription_photos.hpp"
#include "storage/sales/sale_return_store.hpp"
#include "storage/sales/sale_store.hpp"

namespace rv::app {
namespace {

// The live order billed through the bill goes back to the ready shelf, whatever its state,
// under a fresh bill request id (its photos with it): the old id names the cancelled bill, and
// billing the order again must make a new one.
storage::StorageResult<void> unlink_rx_order(storage::Db& db, const Actor& actor, const storage::RowId& sale_id,
                                             std::int64_t now) {
  // Most steps need an order to work on; a bill that was not started from one has no link, and
  // that is a success, not an error.
  RV_ASSIGN(std::optional<storage::RxOrderLink> order, storage::find_rx_by_sale(db, sale_id));
  if (!order) return {};
  const storage::RowId new_request = storage::new_row_id();
  // Photos are filed under the request id, so they and the order must get the same new one, or the
  // order would lose sight of them.
  RV_TRY(storage::move_rx_images(db, actor.identity, order->bill_request_id, new_request));
  return storage::return_rx_to_ready(db, actor.identity, order->id, now, new_request);
}

}  // namespace

AppResult<void> check_bill_cancellable(storage::Db& db, const storage::Sale& bill, std::string_view today) {
  if (bill.status == domain::DocStatus::Cancelled) return std::unexpected(validation_error("This bill is already cancelled"));
  if (bill.bill_date != today) {
    return std::unexpected(
        validation_error("Only today's bills can be cancelled. Take the medicines back with a return instead."));
  }
  RV_ASSIGN(bool returned, read_or_map(storage::sale_has_returns(db, bill.id)));
  if (returned) {
    return std::unexpected(validation_error("Medicines already came back on this bill. Return the rest instead."));
  }
  return {};
}

// The caller holds the lock and has already run check_bill_cancellable; the bill's state and date
// are not tested again here.
AppResult<void> write_bill_cancellation(storage::Db& db, const Actor& actor, const storage::Sale& bill,
                                        std::int64_t version, const std::string& reason,
                                        const std::vector<storage::SaleLine>& lines, const std::string& today) {
  AuditNote note(actor.user_id, "sales.cancel", storage::AuditEntity{std::string(storage::kSalesTable), bill.id},
                 {{"bill_no", bill.bill_no}, {"reason", reason}, {"total", bill.totals.grand_total}});
  return in_transaction(db, std::move(note), [&](storage::Db& tx) -> storage::StorageResult<void> {
    const std::int64_t now = domain::now_ms();
    // Takes the version the caller sent, not the one just loaded, so a bill changed since the user
    // saw it is refused before order, stock or khata are touched.
    RV_TRY(storage::mark_sale_cancelled(tx, actor.identity, bill.id, version, reason, now));
    RV_TRY(unlink_rx_order(tx, actor, bill.id, now));
    // Units return to the batch they were sold from: a line of 10 puts 10 back there.
    for (const auto& line : lines) {
      RV_TRY(storage::apply_stock_move(tx, actor.identity, line.batch_id,
                                       {"Bill cancelled", line.units, storage::StockReference{"sales", bill.id.text()},
                                        storage::StockMoveKind::SaleReturn}));
    }
    // Only the part left on credit is reversed. A bill of 1000 with 300 on credit gives an entry
    // of 300; one paid in full gives none.
    if (bill.credit > 0 && bill.party.customer_id) {
      RV_TRY(append_khata_entry(tx, actor, khata_cancel_entry(*bill.party.customer_id, today, bill.credit, bill.id)));
    }
    return {};
  });
}

AppResult<SaleDetail> cancel_bill(AppState& app, const Actor& actor, const CancelBillArgs& args) {
  // Read once, so the check, the khata entry and the answer agree on the day even if midnight
  // passes meanwhile.
  const std::string today = domain::today_text();
  RV_ASSIGN(std::string reason, clean_text_input(args.reason, 200, "Reason"));
  if (reason.empty()) return std::unexpected(validation_error("Give a reason for cancelling"));
  RV_ASSIGN(DbGuard db, lock_db(app));
  // The macros return early on an error. Inside this lambda that ends only the lambda, so
  // unlock_db below runs after a refusal as well as after a success.
  auto cancelled = [&]() -> AppResult<SaleDetail> {
    RV_ASSIGN(const storage::Sale bill, read_or_map(storage::get_sale(*db, args.id)));
    RV_TRY(check_bill_cancellable(*db, bill, today));
    RV_ASSIGN(const std::vector<storage::SaleLine> lines, read_or_map(storage::list_sale_lines(*db, bill.id)));
    RV_TRY(write_bill_cancellation(*db, actor, bill, args.version, reason, lines, today));
    return load_sale_detail(*db, actor, bill.id, today);
  }();
  unlock_db(std::move(db));
  return cancelled;
}

}  // namespace rv::app

namespace rv::app::wire {
// `version` is the bill's as the caller last read it; mark_sale_cancelled compares it in the end.
template <>
const RecordSpec<CancelBillArgs>& WireRecord<CancelBillArgs>::layout() {
  using A = CancelBillArgs;
  static const RecordSpec<A> s{"CancelBillArgs",
                               {field<Id>("id", Presence::Required, &A::id),
                                field<I64>("version", Presence::Required, &A::version),
                                field<Text>("reason", Presence::Required, &A::reason)}};
  return s;
}
}  // namespace rv::app::wire
