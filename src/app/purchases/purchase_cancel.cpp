/*
 * Cancels a supplier's bill and takes back its effect on the purchase order, the stock and the
 * supplier's ledger. cancel_purchase_checked cleans the reason, loads the bill and its lines under
 * the lock and refuses what can't be cancelled; write_purchase_cancel then makes the writes in one
 * transaction with the audit entry. The writer leaves the checks on status and lines to its
 * caller, which must make them under the same lock.
 */
#include "app/purchases/purchase_cancel.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/base/mapped.hpp"
#include "app/base/text_input.hpp"
#include "app/base/transaction.hpp"
#include "app/purchases/po_receipts.hpp"
#include "app/purchases/supplier_ledger.hpp"
#include "domain/dates.hpp"
#include "domain/try.hpp"
#include "storage/medicines/stock_ledger.hpp"
#include "storage/purchases/purchase_store.hpp"

namespace rv::app {

AppResult<void> write_purchase_cancel(storage::Db& db, const Actor& actor, const storage::Purchase& bill,
                                      const std::vector<storage::PurchaseLine>& lines,
                                      const PurchaseCancel& cancel) {
  const domain::Paise total = bill.totals.grand_total;
  AuditNote note{actor.user_id, "purchases.cancel",
                 storage::AuditEntity{std::string(storage::kPurchasesTable), cancel.id},
                 nlohmann::json{{"grn_no", bill.grn_no},
                                {"invoice_no", bill.invoice_no},
                                {"reason", cancel.reason},
                                {"total", total}}};
  return in_transaction(db, std::move(note), [&](storage::Db& tx) -> storage::StorageResult<void> {
    RV_TRY(storage::mark_purchase_cancelled(tx, actor.identity, cancel.id, cancel.version, cancel.reason,
                                            domain::now_ms()));
    if (bill.po_id) {
      std::vector<PoReceipt> receipts;
      receipts.reserve(lines.size());
      // Free packs count as received too: a line of 10 with 2 free takes back 12.
      for (const storage::PurchaseLine& line : lines) receipts.push_back({line.medicine_id, line.qty + line.free});
      RV_TRY(take_back_po_receipts(tx, actor, *bill.po_id, receipts));
    }
    for (const storage::PurchaseLine& line : lines) {
      // Stock is kept per batch in units, not packs: a line that brought in 180 units moves -180.
      RV_TRY(storage::apply_stock_move(tx, actor.identity, line.batch_id,
                                       {cancel.note, -line.units,
                                        storage::StockReference{"purchases", cancel.id.text()},
                                        storage::StockMoveKind::PurchaseReturn}));
    }
    // A bill of 5000 gets an entry of -5000 under the day of the cancelling; a bill of zero gets
    // none.
    if (total > 0) {
      RV_TRY(append_supplier_ledger(
          tx, actor,
          {.supplier_id = bill.supplier_id,
           .entry_date = cancel.today,
           .kind = SupplierLedgerKind::Cancel,
           .amount = -total,
           .note = cancel.reason,
           .reference = SupplierLedgerRef{std::string(storage::kPurchasesTable), cancel.id}}));
    }
    return {};
  });
}

AppResult<PurchaseDetail> cancel_purchase_checked(AppState& app, const Actor& actor,
                                                  const CancelPurchaseArgs& in) {
  // Taken once, so the ledger entry and the detail read back share one date even if midnight
  // passes in between.
  const domain::Date today = domain::ist_date_from_ms(domain::now_ms());
  RV_ASSIGN(std::string reason, clean_text_input(in.reason, 200, "Reason"));
  // Tested after cleaning, on the text that will be stored.
  if (reason.empty()) return std::unexpected(validation_error("Give a reason for cancelling"));
  RV_ASSIGN(DbGuard db, lock_db(app));
  auto cancelled = [&]() -> AppResult<PurchaseDetail> {
    RV_ASSIGN(auto bill, read_or_map(storage::load_purchase(*db, in.id)));
    if (bill.status == DocStatus::Cancelled) {
      return std::unexpected(validation_error("This bill is already cancelled"));
    }
    RV_ASSIGN(auto lines, read_or_map(storage::load_purchase_lines(*db, in.id)));
    // An error here means the check itself failed; a string is the reason for refusing, and
    // nullopt lets the cancelling go on.
    RV_ASSIGN(std::optional<std::string> blocked, check_purchase_cancellable(*db, lines));
    if (blocked) return std::unexpected(validation_error(*blocked));
    const PurchaseCancel cancel{in.id, in.version, reason,
                                fmt::format("Purchase cancelled: {}", reason),
                                domain::format_date(today)};
    RV_TRY(write_purchase_cancel(*db, actor, bill, lines, cancel));
    // Read again because bill and lines still hold the state from before the write.
    return load_purchase_detail(*db, in.id, today);
  }();
  unlock_db(std::move(db));
  return cancelled;
}

}  // namespace rv::app
