/*
 * Sets or clears the supplier's credit mark on one purchase return: the credit number is cleaned
 * before the lock is taken, then the return is loaded, and the mark and its audit entry go into
 * one transaction.
 */
#include "app/purchases/debit_note_credit.hpp"

#include <nlohmann/json.hpp>

#include "app/base/mapped.hpp"
#include "app/base/text_input.hpp"
#include "app/base/transaction.hpp"
#include "domain/dates.hpp"
#include "domain/try.hpp"
#include "storage/purchases/purchase_return_store.hpp"

namespace rv::app {

AppResult<void> set_return_credit(AppState& app, const Actor& actor, const ReturnCreditArgs& in) {
  RV_ASSIGN(std::string credit_ref, clean_text_input(in.credit_ref, 40, "Credit note number"));
  RV_ASSIGN(DbGuard db, lock_db(app));
  // The work sits in a lambda so that an early return from RV_ASSIGN still passes through
  // unlock_db below before the caller gets the result.
  auto marked = [&]() -> AppResult<void> {
    // The load supplies dn_no for the audit entry; if it fails, no transaction is started.
    RV_ASSIGN(auto note, read_or_map(storage::load_purchase_return(*db, in.id)));
    const std::int64_t credited_at = domain::now_ms();
    AuditNote audit{actor.user_id,
                    in.credited ? "purchases.return_credit" : "purchases.return_credit_undo",
                    storage::AuditEntity{std::string(storage::kPurchaseReturnsTable), in.id},
                    nlohmann::json{{"credit_ref", credit_ref}, {"dn_no", note.dn_no}}};
    return in_transaction(*db, std::move(audit), [&](storage::Db& tx) {
      return storage::set_purchase_return_credit(tx, actor.identity, in.id, in.version,
                                                 in.credited ? std::optional(credited_at) : std::nullopt,
                                                 credit_ref);
    });
  }();
  unlock_db(std::move(db));
  return marked;
}

}  // namespace rv::app
