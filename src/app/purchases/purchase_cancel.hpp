#pragma once
// Cancelling a posted bill as a whole, while every unit it brought is still in its batch and
// none went back on a debit note: one transaction marks it cancelled with the reason, takes its
// packs off the purchase order, moves its units out of stock, enters the cancellation in the
// supplier ledger and writes one audit entry. The bill's lines and earlier rows stay; new rows
// net them out.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "app/purchases/purchase.hpp"
#include "app/purchases/purchase_records.hpp"
#include "storage/identity.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

struct PurchaseCancel {
  storage::RowId id;
  std::int64_t version = 0;  // the version the user saw
  std::string reason;        // cleaned, not empty
  std::string note;          // the stock moves' reason
  std::string today;
};

// The transaction, with the bill and its lines as loaded; the status is not looked at again,
// the version check guards against a bill changed in between. The caller holds the lock.
AppResult<void> write_purchase_cancel(storage::Db& db, const Actor& actor, const storage::Purchase& bill,
                                      const std::vector<storage::PurchaseLine>& lines,
                                      const PurchaseCancel& cancel);

struct CancelPurchaseArgs {
  storage::RowId id;
  std::int64_t version = 0;
  std::string reason;
};

// The body of cancel_purchase (the guard, purchases_write, is the caller's). Refusals in order:
// "Reason is too long (max 200)", "Give a reason for cancelling", NotFound "purchase not
// found", "This bill is already cancelled", the sentence of check_purchase_cancellable, the
// version Conflict. Answers the cancelled bill.
AppResult<PurchaseDetail> cancel_purchase_checked(AppState& app, const Actor& actor,
                                                  const CancelPurchaseArgs& in);

}  // namespace rv::app
