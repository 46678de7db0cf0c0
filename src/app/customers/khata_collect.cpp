/*
 * Records money received from a customer and returns the receipt for it. record_khata_collection
 * checks the input, takes the database lock and keeps it to the end, so the duplicate check, the
 * balance check and the write see the same ledger. New and repeated requests both end in
 * load_khata_receipt, which builds the answer from the stored row. The request id stored with the
 * entry is what makes a repeated call harmless.
 */
#include "app/customers/khata_collect.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/customers/khata_ledger.hpp"
#include "app/base/mapped.hpp"
#include "app/base/transaction.hpp"
#include "domain/dates.hpp"
#include "domain/text_field.hpp"
#include "domain/try.hpp"
#include "storage/counters.hpp"
#include "storage/customers/customer_store.hpp"
#include "storage/customers/khata_store.hpp"
#include "storage/users/user_store.hpp"

namespace rv::app {

AppResult<storage::RowId> write_khata_collection(storage::Db& db, std::string_view fy,
                                                 std::string_view invoice_prefix,
                                                 const Actor& actor, const CollectInput& in,
                                                 std::string_view today, std::string_view note) {
  AuditNote audit{actor.user_id, "khata.collect", storage::customer_entity(in.customer_id)};
  return in_transaction(
      db, std::move(audit),
      [&](storage::Db& tx, AuditNote& audit_note) -> storage::StorageResult<storage::RowId> {
        // The counter name contains the financial year, so each year has its own number series. It
        // is drawn within the transaction, together with the entry that uses it.
        RV_ASSIGN(std::uint32_t seq, storage::next_counter(tx, fmt::format("receipt:{}", fy)));
        const std::string receipt_no =
            domain::format_doc_number(fmt::format("{}RC", invoice_prefix), fy, seq);
        // The amount is negated because a payment lowers the balance, which is the plain sum of
        // the rows. The request id goes in as well, so that a later call can find this entry.
        KhataEntry payment{in.customer_id, std::string(today), KhataKind::Payment, -in.amount,
                           in.mode,        std::string(note),  std::nullopt,       in.request_id,
                           receipt_no};
        RV_ASSIGN(storage::RowId id, append_khata_entry(tx, actor, payment));
        // Filled in here because the receipt number is not known when the note is first made.
        audit_note.detail = nlohmann::json{{"amount", in.amount},
                                           {"mode", domain::payment_mode_text(in.mode)},
                                           {"receipt_no", receipt_no}};
        return id;
      });
}

AppResult<KhataReceipt> load_khata_receipt(storage::Db& db, const ShopSettings& shop,
                                           std::string received_by, const storage::RowId& row_id) {
  RV_ASSIGN(std::optional<storage::KhataPayment> payment, read_or_map(storage::load_khata_payment(db, row_id)));
  if (!payment) return std::unexpected(AppError::not_found("payment not found"));
  RV_ASSIGN(storage::Customer customer, read_or_map(storage::load_customer(db, payment->customer_id)));
  // The two empty values at the end are placeholders for shop and received_by, set just below.
  KhataReceipt receipt{std::move(payment->receipt_no), std::move(payment->date), payment->amount, payment->mode,
                       std::move(payment->note), std::move(customer), {}, {}};
  receipt.shop = shop;
  receipt.received_by = std::move(received_by);
  return receipt;
}

AppResult<KhataReceipt> record_khata_collection(AppState& app, const Actor& actor,
                                                const CollectKhataArgs& args) {
  const CollectInput& in = args.input;
  RV_ASSIGN(ShopSettings settings, load_settings(app));
  const domain::Date today = domain::ist_date_from_ms(domain::now_ms());
  const std::string today_text = domain::format_date(today);
  const std::string fy = domain::financial_year_label(today);
  // Credit brings in no money, so it cannot settle a due.
  if (in.mode == domain::PaymentMode::Credit) {
    return std::unexpected(validation_error("Choose cash, UPI or card"));
  }
  auto note = domain::clean_text_field(in.note, 120, "Note");
  if (!note) return std::unexpected(domain_error_bare(note.error()));

  RV_ASSIGN(DbGuard db, lock_db(app));
  RV_ASSIGN(auto user, read_or_map(storage::get_user(*db, actor.user_id)));
  // Must come before the balance check. If a customer owes 500 and pays 500, a repeat of that
  // request finds a balance of 0 and would be refused, although the payment was recorded.
  RV_ASSIGN(auto earlier, read_or_map(storage::find_khata_by_request(*db, in.request_id)));
  if (earlier) {
    // The request id names one payment: another customer's money must not be reported as
    // recorded for this one.
    if (earlier->customer_id != in.customer_id) {
      return std::unexpected(AppError::conflict("This payment was recorded for another customer"));
    }
    return load_khata_receipt(*db, settings, user.display_name, earlier->id);
  }
  if (in.amount <= 0) return std::unexpected(validation_error("Enter the amount received"));
  // Read under the lock that also covers the write, so another holder of the lock cannot change it
  // in between.
  RV_ASSIGN(const domain::Paise balance, read_or_map(storage::read_khata_balance(*db, in.customer_id)));
  if (in.amount > balance) {
    // The amount is above 0 by now, so a balance of 0 or less always ends up here. With a balance
    // of 300 and an amount of 500 the other message is given: "They owe only ₹3.00".
    if (balance <= 0)
      return std::unexpected(validation_error("Nothing is due from this customer"));
    return std::unexpected(
        validation_error(fmt::format("They owe only ₹{}", domain::format_money(balance))));
  }
  RV_ASSIGN(storage::RowId id,
            write_khata_collection(*db, fy, settings.invoice_prefix, actor, in, today_text, *note));
  return load_khata_receipt(*db, settings, user.display_name, id);
}

}  // namespace rv::app
