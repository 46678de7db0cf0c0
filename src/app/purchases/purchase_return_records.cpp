/*
 * Posts a priced debit note and reads notes back. post_purchase_return holds the database lock
 * from the request id lookup through pricing and writing to the final read, so the stock and bills
 * that the quote relied on can't change through the app in between. write_purchase_return does all
 * its writes in one transaction, and load_purchase_return_detail builds the answer for a new note,
 * a repeated request and the detail screen alike.
 */
#include "app/purchases/purchase_return_records.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "app/base/mapped.hpp"
#include "app/base/transaction.hpp"
#include "app/purchases/purchase.hpp"
#include "app/purchases/purchase_records.hpp"
#include "app/purchases/supplier_ledger.hpp"
#include "domain/dates.hpp"
#include "domain/try.hpp"
#include "storage/counters.hpp"
#include "storage/medicines/stock_ledger.hpp"
#include "storage/purchases/purchase_return_store.hpp"
#include "storage/suppliers/supplier_store.hpp"

namespace rv::app {

AppResult<storage::RowId> write_purchase_return(storage::Db& db, const Actor& actor,
                                                const PurchaseReturnQuote& quote,
                                                const PurchaseReturnPosting& posting) {
  // The audit entry is filed under the supplier, not the note; the note's number goes into the
  // detail, filled in at the end of the transaction.
  AuditNote note(actor.user_id, "purchases.return",
                 storage::AuditEntity{std::string(storage::kSuppliersTable), quote.supplier.id});
  return in_transaction(db, std::move(note), [&](storage::Db& tx, AuditNote& audit)
                                                 -> storage::StorageResult<storage::RowId> {
    // Drawn inside the transaction, so a later failure gives the number back and leaves no gap.
    // Each financial year counts by itself because its label is part of the counter's name.
    RV_ASSIGN(std::uint32_t seq, storage::next_counter(tx, fmt::format("debit:{}", posting.fy)));
    const std::string dn_no =
        domain::format_doc_number(fmt::format("{}DN", posting.invoice_prefix), posting.fy, seq);
    const storage::RowId id = storage::new_row_id();
    const domain::DocTotals& t = quote.totals;
    RV_TRY(storage::insert_purchase_return(
        tx, actor.identity, id,
        {.request_id = posting.request_id,
         .dn_no = dn_no,
         .fy = posting.fy,
         .return_date = posting.return_date,
         .supplier_id = quote.supplier.id,
         .supplier_name = quote.supplier.name,
         .supplier_gstin = quote.supplier.gstin,
         .supplier_state = quote.supplier.state_code,
         .supply = quote.supply,
         .reason = quote.reason,
         .totals = t,
         .note = quote.note},
        quote.lines));
    const std::string reason = fmt::format("Sent back to {}: {}", quote.supplier.name, quote.reason);
    for (const storage::PurchaseReturnLine& line : quote.lines) {
      // Units are negated because they leave the stock. A refusal on any line ends the transaction
      // and undoes the moves already made for earlier lines.
      RV_TRY(storage::apply_stock_move(
          tx, actor.identity, line.batch_id,
          {reason, -line.units,
           storage::StockReference{std::string(storage::kPurchaseReturnsTable), id.text()},
           storage::StockMoveKind::PurchaseReturn}));
    }
    // A note of free goods still takes stock and a number, but has no amount to enter. Otherwise
    // the entry is negative: a note of 644 adds -644 to the supplier's ledger.
    if (t.grand_total > 0) {
      RV_TRY(append_supplier_ledger(
          tx, actor,
          {.supplier_id = quote.supplier.id,
           .entry_date = posting.return_date,
           .kind = SupplierLedgerKind::Return,
           .amount = -t.grand_total,
           .note = quote.reason,
           .reference = SupplierLedgerRef{std::string(storage::kPurchaseReturnsTable), id}}));
    }
    audit.detail = {{"dn_no", dn_no},
                    {"lines", quote.lines.size()},
                    {"reason", quote.reason},
                    {"total", t.grand_total}};
    return id;
  });
}

AppResult<PurchaseReturnDetail> load_purchase_return_detail(storage::Db& db, const storage::RowId& id,
                                                            const ShopSettings& shop) {
  // The inner function lets the three reads stop at the first storage error, which is then mapped
  // in one place. The note is read first because it names the supplier.
  auto read = [&]() -> storage::StorageResult<PurchaseReturnDetail> {
    PurchaseReturnDetail d;
    RV_ASSIGN(d.ret, storage::load_purchase_return(db, id));
    RV_ASSIGN(d.lines, storage::load_purchase_return_lines(db, id));
    RV_ASSIGN(d.supplier, storage::load_supplier(db, d.ret.supplier_id));
    d.shop = shop;
    return d;
  }();
  return read_or_map(std::move(read));
}

AppResult<PurchaseReturnDetail> post_purchase_return(AppState& app, const Actor& actor,
                                                     const PReturnArgs& in) {
  const PReturnInput& input = in.input;
  RV_ASSIGN(ShopSettings settings, load_settings(app));
  // Read once, so the return date and the financial year come from the same day even around
  // midnight.
  const domain::Date today = domain::ist_date_from_ms(domain::now_ms());
  RV_ASSIGN(DbGuard db, lock_db(app));
  // Wrapped in a function so that its early returns still reach the unlock below.
  auto posted = [&]() -> AppResult<PurchaseReturnDetail> {
    // Looked up before pricing: a repeat of a note that already took the last units would
    // otherwise be refused for lack of stock instead of being answered with the saved note.
    RV_ASSIGN(std::optional<storage::RowId> earlier,
              read_or_map(storage::find_purchase_return_by_request(*db, input.request_id)));
    if (earlier) return load_purchase_return_detail(*db, *earlier, settings);

    RV_ASSIGN(PurchaseReturnQuote quote, price_purchase_return(*db, settings.state_code, input));
    // Tests the cleaned reason, so one of only spaces counts as blank, and comes before a number
    // is drawn.
    if (quote.reason.empty()) {
      return std::unexpected(validation_error("Give a reason for sending these back"));
    }
    const PurchaseReturnPosting posting{domain::financial_year_label(today), domain::format_date(today),
                                        settings.invoice_prefix, input.request_id};
    RV_ASSIGN(storage::RowId id, write_purchase_return(*db, actor, quote, posting));
    return load_purchase_return_detail(*db, id, settings);
  }();
  unlock_db(std::move(db));
  return posted;
}

AppResult<storage::PurchaseReturnPage> list_purchase_returns(AppState& app, const Actor&,
                                                    const ListPurchaseReturnsArgs& in) {
  RV_ASSIGN(DbGuard db, lock_db(app));
  auto page = storage::query_purchase_returns(*db, in.query);
  unlock_db(std::move(db));
  return read_or_map(std::move(page));
}

AppResult<PurchaseReturnDetail> purchase_return_detail(AppState& app, const Actor&,
                                                       const PurchaseReturnIdArgs& in) {
  RV_ASSIGN(ShopSettings settings, load_settings(app));
  RV_ASSIGN(DbGuard db, lock_db(app));
  auto detail = load_purchase_return_detail(*db, in.id, settings);
  unlock_db(std::move(db));
  return detail;
}

}  // namespace rv::app
