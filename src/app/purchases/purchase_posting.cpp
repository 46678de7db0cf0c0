/*
 * Turns a priced delivery into a stored bill with its stock, order receipts and supplier debt.
 * post_purchase holds the database lock from the look for an earlier posting until the saved bill
 * is read back; in between the input is priced, then checked, and only then handed to
 * write_purchase. That function works in one transaction and pairs quote lines with their batches
 * by index. The bill's id, made before the first row that needs it, ties lines, stock moves and
 * ledger rows together.
 */
#include "app/purchases/purchase_posting.hpp"

#include <fmt/format.h>

#include "app/base/mapped.hpp"
#include "app/base/text_input.hpp"
#include "app/base/transaction.hpp"
#include "app/purchases/po_receipts.hpp"
#include "app/purchases/supplier_ledger.hpp"
#include "app/purchases/supplier_payments.hpp"
#include "domain/dates.hpp"
#include "domain/try.hpp"
#include "storage/counters.hpp"
#include "storage/medicines/stock_ledger.hpp"
#include "storage/purchases/purchase_order_store.hpp"
#include "storage/purchases/purchase_store.hpp"

namespace rv::app {
namespace {

// The batch a line fills: the one in stock, its cost brought to the line's when it differs; or
// a new one at balance 0.
storage::StorageResult<storage::RowId> batch_for_line(storage::Db& db, const Actor& actor,
                                                      const PurchaseQuoteLine& line) {
  const domain::Paise cost = line.view.cost;
  if (line.batch_id) {
    // Read afresh, so the version given to the update is current even when an earlier line of this
    // bill has just changed the same batch.
    RV_ASSIGN(storage::Batch batch, storage::get_batch(db, *line.batch_id));
    if (batch.cost != cost) {
      // Only the cost comes from the line; the batch's own MRP and sale price are written back as
      // they were. With equal costs this step is skipped, so the batch's version does not move for
      // nothing.
      RV_TRY(storage::update_batch_row(db, actor.identity, batch.id, batch.version,
                                       {batch.batch_no, batch.expiry, batch.mfg_date, batch.mrp,
                                        batch.sale, cost}));
    }
    return batch.id;
  }
  // The units are left out here because they arrive later through apply_stock_move; adding them
  // now as well would count the delivery twice.
  return storage::insert_batch(db, actor.identity, line.input.medicine_id,
                               {line.batch_no, line.expiry, line.mfg_date, line.input.mrp,
                                line.view.sale, cost},
                               std::nullopt);
}

// Positions start at 1. The batch id is passed separately because a quote line for a new batch has
// none until batch_for_line has made it.
storage::PurchaseLine purchase_line(std::size_t position, const storage::RowId& batch_id, const PurchaseQuoteLine& l) {
  return {.id = storage::new_row_id(),
          .position = static_cast<std::int64_t>(position),
          .medicine_id = l.input.medicine_id,
          .batch_id = batch_id,
          .name = l.view.name,
          .hsn = l.hsn,
          .pack_size = l.view.pack_size,
          .batch_no = l.batch_no,
          .expiry = l.expiry,
          .mrp = l.input.mrp,
          .qty = l.input.qty,
          .free = l.input.free,
          .units = l.view.units,
          .rate = l.input.rate,
          .discount_bp = l.input.discount_bp,
          .gst_bp = l.view.gst_bp,
          .calc = l.view.calc,
          .cost = l.view.cost};
}

// The checks that follow the pricing, in order; the checked payment when money was handed over.
AppResult<std::optional<DeliveryPayment>> check_posting(storage::Db& db, const PurchaseInput& input,
                                                        const PurchaseQuote& quote) {
  if (input.po_id) {
    RV_ASSIGN(storage::PoHead order, read_or_map(storage::load_po_head(db, *input.po_id)));
    if (order.supplier_id != input.supplier_id) {
      return std::unexpected(validation_error(fmt::format(
          "Order {} is to {}, not this supplier", order.po_no, order.supplier_name)));
    }
    // A partly filled order still takes goods; every other status is refused.
    if (order.status != PoStatus::Open && order.status != PoStatus::Partial) {
      return std::unexpected(
          validation_error(fmt::format("Order {} is no longer open", order.po_no)));
    }
  }
  RV_ASSIGN(auto duplicate,
            read_or_map(storage::find_duplicate_invoice(db, input.supplier_id, quote.invoice_no)));
  if (duplicate) {
    return std::unexpected(
        validation_error(duplicate_invoice_text(quote.invoice_no, duplicate->grn_no)));
  }
  // An amount of 0 counts as no payment, so its mode and reference are not looked at and
  // write_purchase takes no voucher number for it.
  if (!input.paid || input.paid->amount == 0) return std::optional<DeliveryPayment>{};
  const PaidNow& paid = *input.paid;
  if (paid.amount < 0) return std::unexpected(validation_error("Paid amount can't be negative"));
  // Paying the whole bill is allowed: on a total of 100000, 100000 passes and 100001 is refused.
  if (paid.amount > quote.totals.grand_total) {
    return std::unexpected(validation_error(
        "Paid now can't be more than the bill — record an advance from the supplier's page"));
  }
  // Cleaned before the cheque test, so a reference of spaces alone counts as missing.
  RV_ASSIGN(std::string pay_ref, clean_text_input(paid.pay_ref, 60, "Reference"));
  if (paid.mode == domain::SupplierPayMode::Cheque && pay_ref.empty()) {
    return std::unexpected(validation_error("Enter the cheque number"));
  }
  return std::optional<DeliveryPayment>{DeliveryPayment{paid.amount, paid.mode, std::move(pay_ref)}};
}

}  // namespace

AppResult<storage::RowId> write_purchase(storage::Db& db, const Actor& actor,
                                         const PurchaseQuote& quote, const PurchasePosting& posting) {
  AuditNote note(actor.user_id, "purchases.post");
  return in_transaction(db, std::move(note), [&](storage::Db& tx, AuditNote& audit)
                                                 -> storage::StorageResult<storage::RowId> {
    // The counter is keyed by the financial year, so each year label has its own run of numbers.
    // It must be taken on tx: outside the transaction a later failure would leave a gap.
    RV_ASSIGN(std::uint32_t seq, storage::next_counter(tx, fmt::format("grn:{}", posting.fy)));
    const std::string grn_no =
        domain::format_doc_number(fmt::format("{}GRN", posting.invoice_prefix), posting.fy, seq);
    // batches[i] belongs to quote.lines[i]; the line rows and the stock moves below rely on that.
    std::vector<storage::RowId> batches;
    batches.reserve(quote.lines.size());
    for (const PurchaseQuoteLine& line : quote.lines) {
      RV_ASSIGN(storage::RowId batch, batch_for_line(tx, actor, line));
      batches.push_back(batch);
    }

    const storage::RowId id = storage::new_row_id();
    const domain::DocTotals& t = quote.totals;
    RV_TRY(storage::insert_purchase(tx, actor.identity, id,
                                    {.request_id = posting.request_id,
                                     .grn_no = grn_no,
                                     .fy = posting.fy,
                                     .received_date = posting.received_date,
                                     .supplier_id = quote.supplier.id,
                                     .supplier_name = quote.supplier.name,
                                     .supplier_gstin = quote.supplier.gstin,
                                     .supplier_state = quote.supplier.state_code,
                                     .invoice_no = quote.invoice_no,
                                     .invoice_date = quote.invoice_date,
                                     .supply = quote.supply,
                                     .totals = t,
                                     .note = quote.note,
                                     .po_id = posting.po_id}));
    for (std::size_t i = 0; i < quote.lines.size(); ++i) {
      RV_TRY(storage::insert_purchase_line(tx, actor.identity, id, purchase_line(i + 1, batches[i], quote.lines[i])));
    }
    if (posting.po_id) {
      std::vector<PoReceipt> receipts;
      receipts.reserve(quote.lines.size());
      for (const auto& line : quote.lines) {
        // Free packs fill the order too: 8 bought and 2 free count as 10 received.
        receipts.push_back({line.input.medicine_id, line.input.qty + line.input.free});
      }
      RV_TRY(receive_against_po(tx, actor, *posting.po_id, receipts));
    }
    for (std::size_t i = 0; i < quote.lines.size(); ++i) {
      // view.units covers the free packs as well, so 2 free packs of 10 bring 20 units. The
      // reference names this bill as the source of the move.
      RV_TRY(storage::apply_stock_move(tx, actor.identity, batches[i],
                                       {"", quote.lines[i].view.units,
                                        storage::StockReference{"purchases", id.text()},
                                        storage::StockMoveKind::Purchase}));
    }
    const SupplierLedgerRef bill_ref{std::string(storage::kPurchasesTable), id};
    // A bill of free goods alone totals 0 and leaves no row in the ledger.
    if (t.grand_total > 0) {
      RV_TRY(append_supplier_ledger(tx, actor,
                                    {.supplier_id = quote.supplier.id,
                                     .entry_date = posting.received_date,
                                     .kind = SupplierLedgerKind::Purchase,
                                     .amount = t.grand_total,
                                     .reference = bill_ref}));
    }
    const domain::Paise paid = posting.paid ? posting.paid->amount : 0;
    // The payment goes in with a minus sign: a bill of 100000 with 40000 paid leaves 60000 owed.
    // The voucher number is taken only in this branch, so an unpaid delivery uses none up.
    if (posting.paid) {
      RV_ASSIGN(std::string voucher_no, next_voucher_no(tx, posting.fy, posting.invoice_prefix));
      RV_TRY(append_supplier_ledger(tx, actor,
                                    {.supplier_id = quote.supplier.id,
                                     .entry_date = posting.received_date,
                                     .kind = SupplierLedgerKind::Payment,
                                     .amount = -paid,
                                     .mode = posting.paid->mode,
                                     .pay_ref = posting.paid->pay_ref,
                                     .note = fmt::format("On delivery, {}", grn_no),
                                     .reference = bill_ref,
                                     .voucher_no = voucher_no}));
    }
    audit.entity = storage::AuditEntity{std::string(storage::kPurchasesTable), id};
    audit.detail = {{"grn_no", grn_no},
                    {"invoice_no", quote.invoice_no},
                    {"lines", quote.lines.size()},
                    {"paid", paid},
                    {"total", t.grand_total}};
    return id;
  });
}

AppResult<PurchaseDetail> post_purchase(AppState& app, const Actor& actor, const PurchaseArgs& in) {
  const PurchaseInput& input = in.input;
  RV_ASSIGN(ShopSettings settings, load_settings(app));
  // One date for the whole call: it prices the bill, names its financial year and becomes its
  // received date, so a call running over midnight can't mix two days.
  const domain::Date today = domain::ist_date_from_ms(domain::now_ms());
  RV_ASSIGN(DbGuard db, lock_db(app));
  // A lambda, so that an early return from a failed step leaves only this block and unlock_db
  // below still runs.
  auto posted = [&]() -> AppResult<PurchaseDetail> {
    // Looked up before pricing, so a repeated request gets its bill back even when the input would
    // now be refused, for instance as a duplicate of its own invoice number.
    RV_ASSIGN(auto earlier, read_or_map(storage::find_purchase_by_request(*db, input.request_id)));
    if (earlier) return load_purchase_detail(*db, *earlier, today);

    RV_ASSIGN(PurchaseQuote quote, price_purchase(*db, settings, today, input));
    RV_ASSIGN(std::optional<DeliveryPayment> paid, check_posting(*db, input, quote));
    const PurchasePosting posting{domain::financial_year_label(today), domain::format_date(today),
                                  settings.invoice_prefix, input.request_id, input.po_id,
                                  std::move(paid)};
    RV_ASSIGN(storage::RowId id, write_purchase(*db, actor, quote, posting));
    return load_purchase_detail(*db, id, today);
  }();
  unlock_db(std::move(db));
  return posted;
}

}  // namespace rv::app
