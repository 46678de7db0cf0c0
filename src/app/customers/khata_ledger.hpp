#pragma once
// The khata: each customer's running credit account as one append-only ledger. Every change
// of what a customer owes is a new row with a signed amount (+ owes more, − owes less), and a
// balance is always the sum of the rows. Every writer goes through append_khata_entry, inside
// its own transaction: the customer save (opening), billing (sale, cancel, return),
// collections (payment) and corrections (adjust).
#include <optional>
#include <string>
#include <string_view>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "app/wire/wire_enums.hpp"
#include "domain/enums.hpp"
#include "domain/money.hpp"
#include "storage/customers/customer.hpp"
#include "storage/customers/khata.hpp"
#include "storage/identity.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

using domain::parse_khata_kind;
using storage::KhataEntry;
using storage::KhataRef;

// The rows billing writes, by its table: + the bill's credit on the bill's date; − the bill's
// credit on the day of the cancellation; − what a return took off the khata on its date.
KhataEntry khata_sale_entry(const storage::RowId& customer_id, std::string bill_date,
                            domain::Paise credit, const storage::RowId& sale_id);
KhataEntry khata_cancel_entry(const storage::RowId& customer_id, std::string today,
                              domain::Paise credit, const storage::RowId& sale_id);
KhataEntry khata_return_entry(const storage::RowId& customer_id, std::string return_date,
                              domain::Paise to_khata, const storage::RowId& return_id);

// Writes one khata row inside the caller's open transaction, under the caller's database lock,
// stamped with the actor; answers its id. Amount 0: Domain Invalid "Amount can't be zero",
// nothing written. The table's checks (mode, kind, the customer's existence, one row per
// request id) fail the insert; the caller rolls back.
storage::StorageResult<storage::RowId> append_khata_entry(storage::Db& db, const Actor& actor,
                                                          const KhataEntry& entry);

// The sum of the customer's rows; 0 without rows (also for an id that names no customer).
storage::StorageResult<domain::Paise> get_khata_balance(storage::Db& db,
                                                        const storage::RowId& customer_id);

// Validation "{label} can't be more than ₹10,00,00,000": the cap on any amount typed for a
// customer (opening due, khata limit, correction, promise).
AppError amount_over_cap_error(std::string_view label);

// One transaction: the adjust row (the reason as its note) and the audit entry "khata.adjust"
// {amount, reason}. The caller holds the database lock.
AppResult<void> write_khata_adjustment(storage::Db& db, const Actor& actor,
                                       const storage::RowId& customer_id,
                                       std::string_view entry_date, domain::Paise amount,
                                       std::string_view reason);

struct AdjustKhataArgs {
  storage::RowId customer_id;
  domain::Paise amount = 0;  // signed: + the customer owes more
  std::string reason;
};

// The body of adjust_khata (the guard, sales_cancel, is the caller's). Refusals in order:
// "Reason is too long (max 200)", "Give a reason for the correction", "Enter the amount",
// a size above the cap either way; then under the database lock NotFound "customer not found".
// Answers the customer as read after the correction.
AppResult<storage::Customer> post_khata_correction(AppState& app, const Actor& actor,
                                          const AdjustKhataArgs& in);

}  // namespace rv::app
