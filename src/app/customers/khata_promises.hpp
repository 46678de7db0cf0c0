#pragma once
// A customer's promise to pay by a date, optionally of an amount. A customer has at most one
// live promise: a new one replaces the earlier, and promises can be cleared. A promise stays
// open until a payment row of the customer is written after it; the khata board shows open
// promises in its "promised" lane.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "domain/money.hpp"
#include "storage/identity.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

// khata_promise's arguments.
struct KhataPromiseArgs {
  storage::RowId customer_id;
  std::string promised_on;
  domain::Paise amount = 0;
  std::string note;
};

// clear_khata_promise's (and khata_reminder's) argument.
struct CustomerIdArgs {
  storage::RowId customer_id;
};

// The body of khata_promise (the guard, customers_write, is the caller's). Refusals in order:
// "Promise date is not a valid date" (trimmed, exactly "YYYY-MM-DD" of a real date), "The
// promise date is in the past" (today is accepted), "The promise date is too far ahead" (after
// today + 366 days), "Amount can't be negative", the cap, "Note is too long (max 200)"; then
// under the database lock NotFound "customer not found" and "Nothing is due from this
// customer" (balance 0 or below).
AppResult<void> save_khata_promise_checked(AppState& app, const Actor& actor,
                                           const KhataPromiseArgs& in);

// One transaction: every live promise of the customer soft-deleted, the new row and the audit
// entry "khata.promise" {promised_on, amount}. A failure leaves the earlier promise in place.
AppResult<void> write_khata_promise(storage::Db& db, const Actor& actor,
                                    const storage::RowId& customer_id, std::string_view promised_on,
                                    domain::Paise amount, std::string_view note);

// The body of clear_khata_promise (the guard is the caller's): NotFound "customer not found"
// for a missing or deleted customer; the promises cleared and, only when there were any, the
// audit entry "khata.promise_clear" {}. Nothing to clear is a success.
AppResult<void> clear_khata_promise(AppState& app, const Actor& actor, const CustomerIdArgs& in);

}  // namespace rv::app
