/*
 * Records payments to suppliers and loads the voucher that is printed for them. A new payment is
 * checked under the database lock, given a voucher number and written as a negative ledger row in
 * one transaction, and its voucher is then read back from the database. The request id ties
 * repeated calls to one payment, so a repeat gets the stored voucher instead of a second row.
 * Reprinting uses the same loader and writes nothing.
 */
#include "app/purchases/supplier_payments.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/base/mapped.hpp"
#include "app/base/text_input.hpp"
#include "app/base/transaction.hpp"
#include "app/purchases/supplier_ledger.hpp"
#include "domain/dates.hpp"
#include "domain/try.hpp"
#include "domain/words.hpp"
#include "storage/counters.hpp"
#include "storage/suppliers/supplier_ledger_store.hpp"
#include "storage/suppliers/supplier_store.hpp"
#include "storage/users/user_store.hpp"

namespace rv::app {
// The counter is kept per financial year and does not depend on the prefix, so changing the prefix
// does not restart the numbers. A prefix of PH gives the series PHPV.
storage::StorageResult<std::string> next_voucher_no(storage::Db& db, std::string_view fy,
                                                    std::string_view invoice_prefix) {
  RV_ASSIGN(std::uint32_t seq, storage::next_counter(db, fmt::format("voucher:{}", fy)));
  return domain::format_doc_number(fmt::format("{}PV", invoice_prefix), fy, seq);
}

AppResult<storage::RowId> write_supplier_payment(storage::Db& db, std::string_view fy,
                                                 std::string_view invoice_prefix,
                                                 const Actor& actor, const SupplierPayInput& in,
                                                 std::string_view today, std::string_view pay_ref,
                                                 std::string_view note) {
  // The detail is left out for now because the voucher number is only known inside the
  // transaction.
  AuditNote audit{actor.user_id, "suppliers.pay", storage::supplier_entity(in.supplier_id)};
  return in_transaction(
      db, std::move(audit),
      [&](storage::Db& tx, AuditNote& audit_note) -> storage::StorageResult<storage::RowId> {
        // The number is drawn on the transaction's own handle, so it belongs to the same unit of
        // work as the payment that uses it.
        RV_ASSIGN(std::string voucher_no, next_voucher_no(tx, fy, invoice_prefix));
        // The amount is negated because a payment lowers the debt: 20000 paid is stored as -20000.
        // The request id is stored with the row so that a repeated call can find it.
        SupplierLedgerEntry payment{.supplier_id = in.supplier_id,
                                    .entry_date = std::string(today),
                                    .kind = SupplierLedgerKind::Payment,
                                    .amount = -in.amount,
                                    .mode = in.mode,
                                    .pay_ref = std::string(pay_ref),
                                    .note = std::string(note),
                                    .request_id = in.request_id,
                                    .voucher_no = voucher_no};
        RV_ASSIGN(storage::RowId id, append_supplier_ledger(tx, actor, payment));
        // The audit entry records the amount as entered, without the ledger's minus sign.
        audit_note.detail = nlohmann::json{{"amount", in.amount},
                                           {"mode", domain::supplier_pay_mode_text(in.mode)},
                                           {"voucher_no", voucher_no}};
        return id;
      });
}

AppResult<SupplierVoucher> load_supplier_voucher(storage::Db& db, const storage::RowId& payment_id,
                                                 const ShopSettings& shop,
                                                 const storage::RowId& printer) {
  // The two layers keep two outcomes apart: a failed read is an error, and an empty optional means
  // there is no such payment, which becomes "payment not found" below.
  auto read = [&]() -> storage::StorageResult<std::optional<SupplierVoucher>> {
    RV_ASSIGN(std::optional<storage::SupplierPayment> payment,
              storage::load_supplier_payment(db, payment_id));
    if (!payment) return std::optional<SupplierVoucher>{};
    SupplierVoucher v;
    // This is the user asking for the voucher now, who may not be the one who recorded the
    // payment.
    RV_ASSIGN(auto user, storage::get_user(db, printer));
    v.printed_by = std::move(user.display_name);
    RV_ASSIGN(v.supplier, storage::load_supplier(db, payment->supplier_id));
    // This is looked up by payment, apart from the supplier's own balance, which also takes in
    // rows added since.
    RV_ASSIGN(v.balance_after, storage::balance_after_payment(db, payment_id));
    v.amount_words = domain::amount_in_words(payment->amount);
    // The move comes last because the supplier id and the amount are still read from payment
    // above.
    v.payment = std::move(*payment);
    return std::optional<SupplierVoucher>{std::move(v)};
  }();
  RV_ASSIGN(std::optional<SupplierVoucher> found, read_or_map(std::move(read)));
  if (!found) return std::unexpected(AppError::not_found("payment not found"));
  SupplierVoucher voucher = std::move(*found);
  voucher.shop = shop;
  return voucher;
}

AppResult<SupplierVoucher> record_supplier_payment(AppState& app, const Actor& actor,
                                                   const PaySupplierArgs& args) {
  const SupplierPayInput& in = args.input;
  RV_ASSIGN(ShopSettings settings, load_settings(app));
  // One reading of the clock supplies both the entry date and the financial year. Two readings
  // around midnight on 31 March could date a payment in one year and number it in the next.
  const domain::Date today = domain::ist_date_from_ms(domain::now_ms());
  const std::string today_text = domain::format_date(today);
  const std::string fy = domain::financial_year_label(today);
  RV_ASSIGN(std::string pay_ref, clean_text_input(in.pay_ref, 60, "Reference"));
  RV_ASSIGN(std::string note, clean_text_input(in.note, 120, "Note"));

  RV_ASSIGN(DbGuard db, lock_db(app));
  auto paid = [&]() -> AppResult<SupplierVoucher> {
    // The lookup comes before the amount and mode checks, so a repeat is answered from the stored
    // payment. It runs under the same lock as the write, so two calls with one request id can't
    // both find nothing.
    RV_ASSIGN(auto earlier, read_or_map(storage::find_supplier_payment_by_request(*db, in.request_id)));
    if (earlier) {
      // The request id names one payment: another supplier's money must not be reported as
      // paid to this one.
      if (earlier->supplier_id != in.supplier_id) {
        return std::unexpected(AppError::conflict("This payment was recorded for another supplier"));
      }
      return load_supplier_voucher(*db, earlier->id, settings, actor.user_id);
    }
    // A negative amount must stop here, because the sign is flipped on writing and it would raise
    // the debt.
    if (in.amount <= 0) return std::unexpected(validation_error("Enter the amount paid"));
    if (in.amount > domain::kMaxEnteredAmount) {
      return std::unexpected(validation_error("Amount is too large"));
    }
    // The reference was cleaned above, so spaces alone do not pass for a cheque number.
    if (in.mode == domain::SupplierPayMode::Cheque && pay_ref.empty()) {
      return std::unexpected(validation_error("Enter the cheque number"));
    }
    // An unknown supplier is refused before a voucher number is drawn.
    RV_TRY(read_or_map(storage::load_supplier(*db, in.supplier_id)));
    RV_ASSIGN(storage::RowId id, write_supplier_payment(*db, fy, settings.invoice_prefix, actor, in,
                                                        today_text, pay_ref, note));
    // The payment's transaction has ended by now. If this read fails the payment still stands, and
    // calling again with the same request id returns its voucher.
    return load_supplier_voucher(*db, id, settings, actor.user_id);
  }();
  // Refusals leave only the lambda, so each of them reaches this unlock too.
  unlock_db(std::move(db));
  return paid;
}

AppResult<SupplierVoucher> reprint_supplier_voucher(AppState& app, const Actor& actor,
                                                    const SupplierVoucherArgs& in) {
  RV_ASSIGN(ShopSettings settings, load_settings(app));
  RV_ASSIGN(DbGuard db, lock_db(app));
  // The result is kept rather than returned at once, so the lock is given up whether or not the
  // voucher was found.
  auto voucher = load_supplier_voucher(*db, in.id, settings, actor.user_id);
  unlock_db(std::move(db));
  return voucher;
}

}  // namespace rv::app
