/*
 * Saves and clears a customer's promise to pay. Saving checks the typed fields first, then the
 * customer under the database lock, and write_khata_promise swaps the earlier promise for the new
 * one in a single transaction with its audit entry. Clearing uses the same delete call, but
 * records an audit entry only when a promise was there.
 */
#include "app/customers/khata_promises.hpp"

#include <vector>

#include <nlohmann/json.hpp>

#include "app/customers/khata_ledger.hpp"
#include "app/base/mapped.hpp"
#include "app/base/transaction.hpp"
#include "domain/dates.hpp"
#include "domain/text_field.hpp"
#include "domain/try.hpp"
#include "domain/unicode.hpp"
#include "storage/audit.hpp"
#include "storage/customers/customer_store.hpp"
#include "storage/customers/khata_store.hpp"

namespace rv::app {
namespace {

// Inclusive: 366 days ahead is accepted and 367 is refused.
constexpr std::int64_t kMaxDaysAhead = 366;

}  // namespace

AppResult<void> write_khata_promise(storage::Db& db, const Actor& actor,
                                    const storage::RowId& customer_id, std::string_view promised_on,
                                    domain::Paise amount, std::string_view note) {
  AuditNote audit{actor.user_id, "khata.promise", storage::customer_entity(customer_id),
                  nlohmann::json{{"amount", amount}, {"promised_on", promised_on}}};
  return in_transaction(db, std::move(audit), [&](storage::Db& tx) -> storage::StorageResult<void> {
    // The delete has to come before the insert; the other way round it would take the new promise
    // with it.
    RV_TRY(storage::delete_khata_promises(tx, actor.identity, customer_id));
    return storage::insert_khata_promise(tx, actor.identity, customer_id, promised_on, amount, note);
  });
}

AppResult<void> save_khata_promise_checked(AppState& app, const Actor& actor,
                                           const KhataPromiseArgs& in) {
  const domain::Date today = domain::ist_date_from_ms(domain::now_ms());
  const auto date = domain::parse_date(domain::trim_unicode(in.promised_on));
  if (!date) return std::unexpected(validation_error("Promise date is not a valid date"));
  // Counts from today to the promised date: yesterday gives -1, today 0 and tomorrow 1, so only a
  // negative value is in the past.
  const std::int64_t ahead = domain::days_apart(*date, today);
  if (ahead < 0) return std::unexpected(validation_error("The promise date is in the past"));
  if (ahead > kMaxDaysAhead)
    return std::unexpected(validation_error("The promise date is too far ahead"));
  // Zero passes, because a promise need not name an amount.
  if (in.amount < 0) return std::unexpected(validation_error("Amount can't be negative"));
  if (in.amount > domain::kMaxEnteredAmount)
    return std::unexpected(amount_over_cap_error("Amount"));
  auto note = domain::clean_text_field(in.note, 200, "Note");
  if (!note) return std::unexpected(domain_error_bare(note.error()));

  RV_ASSIGN(DbGuard db, lock_db(app));
  RV_ASSIGN(const storage::Customer customer, read_or_map(storage::load_customer(*db, in.customer_id)));
  // A negative balance means the customer has paid ahead, so it is refused along with zero. The
  // balance is read under the same lock that covers the write below.
  if (customer.balance <= 0)
    return std::unexpected(validation_error("Nothing is due from this customer"));
  // The parsed date is formatted afresh instead of storing the typed text, so spaces around the
  // input are dropped.
  auto written =
      write_khata_promise(*db, actor, in.customer_id, domain::format_date(*date), in.amount, *note);
  unlock_db(std::move(db));
  return written;
}

AppResult<void> clear_khata_promise(AppState& app, const Actor& actor, const CustomerIdArgs& in) {
  RV_ASSIGN(DbGuard db, lock_db(app));
  // Three outcomes come out of the lambda: an error, false for a customer who is not live, and
  // true when the clearing is done. Each of them passes through unlock_db first, and only then
  // does false become the not-found error.
  auto cleared = [&]() -> storage::StorageResult<bool> {
    RV_ASSIGN(bool found, storage::customer_is_live(*db, in.customer_id));
    if (!found) return false;
    RV_TRY(storage::write_audited(
        *db, {actor.user_id, "khata.promise_clear", storage::customer_entity(in.customer_id)},
        [&](storage::Db& tx, storage::AuditNote& note) -> storage::StorageResult<void> {
          RV_ASSIGN(std::int64_t count, storage::delete_khata_promises(tx, actor.identity, in.customer_id));
          // A count of 0 turns the audit entry off, while the call itself still succeeds.
          note.recorded = count > 0;
          return {};
        }));
    return true;
  }();
  unlock_db(std::move(db));
  RV_ASSIGN(const bool live, read_or_map(std::move(cleared)));
  if (!live) return std::unexpected(AppError::not_found("customer not found"));
  return {};
}

}  // namespace rv::app
