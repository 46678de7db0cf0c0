/*
 * Builds khata rows, appends them to the ledger and carries a manual correction from its typed
 * input to the customer's new balance. The entry builders only fill in a KhataEntry;
 * append_khata_entry gives it an id and stores it inside a transaction that is already open. For a
 * correction, post_khata_correction checks the input and takes the database lock, then
 * write_khata_adjustment supplies the transaction and the audit entry.
 */
#include "app/customers/khata_ledger.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/base/mapped.hpp"
#include "app/base/transaction.hpp"
#include "domain/dates.hpp"
#include "domain/text_field.hpp"
#include "domain/try.hpp"
#include "storage/customers/customer_store.hpp"
#include "storage/customers/khata_store.hpp"

namespace rv::app {

// The credit keeps its sign, since a sale on credit raises what the customer owes.
KhataEntry khata_sale_entry(const storage::RowId& customer_id, std::string bill_date,
                            domain::Paise credit, const storage::RowId& sale_id) {
  return {customer_id, std::move(bill_date),       KhataKind::Sale, credit,      std::nullopt,
          "",          KhataRef{"sales", sale_id}, std::nullopt,    std::nullopt};
}

// The credit is passed in positive, as for the sale, and negated here. With the same credit the
// two rows of a bill cancel out: 700 and -700 add up to 0.
KhataEntry khata_cancel_entry(const storage::RowId& customer_id, std::string today,
                              domain::Paise credit, const storage::RowId& sale_id) {
  return {customer_id, std::move(today),           KhataKind::Cancel, -credit,     std::nullopt,
          "",          KhataRef{"sales", sale_id}, std::nullopt,      std::nullopt};
}

// to_khata is also passed in positive: 150 gives a row of -150. The reference names sale_returns,
// so the id must be the return's and not the bill's.
KhataEntry khata_return_entry(const storage::RowId& customer_id, std::string return_date,
                              domain::Paise to_khata, const storage::RowId& return_id) {
  return {customer_id,
          std::move(return_date),
          KhataKind::Return,
          -to_khata,
          std::nullopt,
          "",
          KhataRef{"sale_returns", return_id},
          std::nullopt,
          std::nullopt};
}

storage::StorageResult<storage::RowId> append_khata_entry(storage::Db& db, const Actor& actor,
                                                          const KhataEntry& e) {
  if (e.amount == 0) return std::unexpected(domain::DomainError::invalid("Amount can't be zero"));
  const storage::RowId id = storage::new_row_id();
  RV_TRY(storage::append_khata_row(db, actor.identity, id, e));
  return id;
}

storage::StorageResult<domain::Paise> get_khata_balance(storage::Db& db,
                                                        const storage::RowId& customer_id) {
  return storage::read_khata_balance(db, customer_id);
}

AppError amount_over_cap_error(std::string_view label) {
  return validation_error(fmt::format("{} can't be more than ₹10,00,00,000", label));
}

AppResult<void> write_khata_adjustment(storage::Db& db, const Actor& actor,
                                       const storage::RowId& customer_id,
                                       std::string_view entry_date, domain::Paise amount,
                                       std::string_view reason) {
  KhataEntry entry{customer_id,  std::string(entry_date), KhataKind::Adjust, amount,
                   std::nullopt, std::string(reason),     std::nullopt,      std::nullopt,
                   std::nullopt};
  AuditNote note{actor.user_id, "khata.adjust", storage::customer_entity(customer_id),
                 nlohmann::json{{"amount", amount}, {"reason", reason}}};
  return in_transaction(db, std::move(note), [&](storage::Db& tx) -> storage::StorageResult<void> {
    RV_TRY(append_khata_entry(tx, actor, entry));
    return {};
  });
}

AppResult<storage::Customer> post_khata_correction(AppState& app, const Actor& actor,
                                          const AdjustKhataArgs& in) {
  const std::string today = domain::today_text();
  auto reason = domain::clean_text_field(in.reason, 200, "Reason");
  if (!reason) return std::unexpected(domain_error_bare(reason.error()));
  // A reason of nothing but spaces is empty once cleaned, so it passes the length check and is
  // caught here.
  if (reason->empty()) return std::unexpected(validation_error("Give a reason for the correction"));
  if (in.amount == 0) return std::unexpected(validation_error("Enter the amount"));
  // A correction can go either way, so both signs are held to the cap; an amount exactly at the
  // cap passes.
  if (in.amount > domain::kMaxEnteredAmount || in.amount < -domain::kMaxEnteredAmount) {
    return std::unexpected(amount_over_cap_error("A correction"));
  }
  RV_ASSIGN(DbGuard db, lock_db(app));
  // The lambda lets each early error return land in corrected and still reach unlock_db below. The
  // first load only proves that the customer exists before anything is written; the second reads
  // the balance with the new row counted in.
  auto corrected = [&]() -> AppResult<storage::Customer> {
    RV_TRY(read_or_map(storage::load_customer(*db, in.customer_id)));
    RV_TRY(write_khata_adjustment(*db, actor, in.customer_id, today, in.amount, *reason));
    return read_or_map(storage::load_customer(*db, in.customer_id));
  }();
  unlock_db(std::move(db));
  return corrected;
}

}  // namespace rv::app
