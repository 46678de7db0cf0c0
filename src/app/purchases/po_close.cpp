/*
 * Ends a purchase order as closed or cancelled. close_po cleans the reason, takes the lock, checks
 * the loaded order and hands its number and supplier to write_po_close, which writes the status
 * and the audit entry together. The detail is read again under the same lock, so the answer shows
 * the order as just written.
 */
#include "app/purchases/po_close.hpp"

#include <nlohmann/json.hpp>

#include "app/base/mapped.hpp"
#include "app/base/text_input.hpp"
#include "app/base/transaction.hpp"
#include "app/purchases/po_receipts.hpp"
#include "storage/purchases/purchase_order_store.hpp"
#include "domain/try.hpp"
#include "storage/suppliers/supplier_store.hpp"

namespace rv::app {

// Checks neither the order's status nor its bills: the caller must have done both under the lock
// it still holds.
AppResult<void> write_po_close(storage::Db& db, const Actor& actor, const PoCloseRequest& request) {
  AuditNote note{actor.user_id, request.cancel ? "purchases.po_cancel" : "purchases.po_close",
                 storage::supplier_entity(request.supplier_id),
                 nlohmann::json{{"po_no", request.po_no}, {"reason", request.reason}}};
  return in_transaction(db, std::move(note), [&](storage::Db& tx) {
    return storage::set_po_status(tx, actor.identity, request.id,
                                  request.cancel ? PoStatus::Cancelled : PoStatus::Closed, request.version,
                                  request.reason);
  });
}

AppResult<PoDetail> close_po(AppState& app, const Actor& actor, const ClosePoArgs& in) {
  RV_ASSIGN(ShopSettings settings, load_settings(app));
  RV_ASSIGN(std::string reason, clean_text_input(in.reason, kMaxPoReasonChars, "Reason"));
  // Tested after cleaning, so a reason made only of spaces is refused too.
  if (reason.empty()) return std::unexpected(validation_error("Give a reason"));

  RV_ASSIGN(DbGuard db, lock_db(app));
  auto closed = [&]() -> AppResult<PoDetail> {
    RV_ASSIGN(auto order, read_or_map(storage::load_purchase_order(*db, in.id)));
    if (order.status != PoStatus::Open && order.status != PoStatus::Partial) {
      return std::unexpected(validation_error("This order is no longer open"));
    }
    // Only a cancel is stopped by bills; with one bill posted the same order can still be closed.
    if (in.cancel && order.bills > 0) {
      return std::unexpected(validation_error("Goods already came in on this order — close it instead"));
    }
    RV_TRY(write_po_close(*db, actor,
                          {in.id, in.version, in.cancel, reason, order.po_no, order.supplier_id}));
    return load_po_detail(*db, in.id, settings);
  }();
  unlock_db(std::move(db));
  return closed;
}

}  // namespace rv::app
