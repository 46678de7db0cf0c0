#pragma once
// Money a customer pays towards the khata at the counter: one payment row (a negative amount)
// with a numbered receipt, in cash, UPI or card, never more than the customer owes. The
// collect dialog makes a request id when it opens, so a double click or a retry records one
// payment and answers the same receipt again.
#include <optional>
#include <string>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "app/settings/shop_settings.hpp"
#include "domain/enums.hpp"
#include "domain/money.hpp"
#include "storage/customers/customer.hpp"
#include "storage/identity.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

struct CollectInput {
  storage::RowId request_id;
  storage::RowId customer_id;
  domain::Paise amount = 0;
  domain::PaymentMode mode = domain::PaymentMode::Cash;  // credit is read, then refused
  std::string note;
};

// collect_khata's arguments.
struct CollectKhataArgs {
  CollectInput input;
};

struct KhataReceipt {
  std::string receipt_no;
  std::string date;
  domain::Paise amount = 0;  // positive: the money received
  domain::PaymentMode mode = domain::PaymentMode::Cash;
  std::string note;
  storage::Customer customer;  // as loaded after the payment: balance is what is still due
  ShopSettings shop;
  std::string received_by;
};

// The body of collect_khata (the guard, sales_write, is the caller's). Refusals in order:
// "Choose cash, UPI or card"; "Note is too long (max 120)"; then under the database lock
// NotFound "user not found"; a request id already used: its receipt, or Conflict "This payment
// was recorded for another customer" when that payment is another customer's; "Enter the
// amount received"; "Nothing is due from this customer" / "They owe only ₹{}". The receipt is
// read after COMMIT: when that read fails, the payment stays recorded.
AppResult<KhataReceipt> record_khata_collection(AppState& app, const Actor& actor,
                                                const CollectKhataArgs& in);

// One transaction: the next "receipt:{fy}" number ("{prefix}RC/{fy}/000001"), the payment row
// and the audit entry "khata.collect" {receipt_no, amount, mode}. Answers the row's id. The
// caller holds the database lock.
AppResult<storage::RowId> write_khata_collection(storage::Db& db, std::string_view fy,
                                                 std::string_view invoice_prefix,
                                                 const Actor& actor, const CollectInput& in,
                                                 std::string_view today, std::string_view note);

// The receipt of a payment row. No payment row: NotFound "payment not found"; its customer
// gone: NotFound "customer not found".
AppResult<KhataReceipt> load_khata_receipt(storage::Db& db, const ShopSettings& shop,
                                           std::string received_by, const storage::RowId& row_id);

}  // namespace rv::app
