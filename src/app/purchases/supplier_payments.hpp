#pragma once
// Money the shop pays a supplier from the pay dialog: one payment row (a negative amount) with
// a numbered voucher, in cash, UPI, bank transfer or cheque. The dialog makes a request id when
// it opens, so a double click or a retry records one payment and answers the same voucher.
// Payments made on delivery of a purchase bill share the voucher series.
#include <optional>
#include <string>
#include <string_view>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "app/settings/shop_settings.hpp"
#include "domain/enums.hpp"
#include "domain/money.hpp"
#include "storage/identity.hpp"
#include "storage/sqlite.hpp"
#include "storage/suppliers/supplier_ledger.hpp"
#include "storage/suppliers/supplier.hpp"

namespace rv::app {

struct SupplierPayInput {
  storage::RowId request_id;
  storage::RowId supplier_id;
  domain::Paise amount = 0;
  domain::SupplierPayMode mode = domain::SupplierPayMode::Cash;
  std::string pay_ref;
  std::string note;
};

// pay_supplier's arguments.
struct PaySupplierArgs {
  SupplierPayInput input;
};
// supplier_voucher's arguments: the payment's ledger row.
struct SupplierVoucherArgs {
  storage::RowId id;
};

struct SupplierVoucher {
  storage::SupplierPayment payment;
  storage::Supplier supplier;  // as loaded now, with its current balance
  ShopSettings shop;
  domain::Paise balance_after = 0;  // owed right after this payment, in statement order
  std::string amount_words;
  std::string printed_by;
};

// "{prefix}PV/{fy}/{seq:06}" from the next value of "voucher:{fy}", inside the caller's
// transaction.
storage::StorageResult<std::string> next_voucher_no(storage::Db& db, std::string_view fy,
                                                    std::string_view invoice_prefix);

// One transaction: the next voucher number, the payment row and the audit entry
// "suppliers.pay" {amount, mode, voucher_no}. Answers the row's id. The caller holds the lock.
AppResult<storage::RowId> write_supplier_payment(storage::Db& db, std::string_view fy,
                                                 std::string_view invoice_prefix,
                                                 const Actor& actor, const SupplierPayInput& in,
                                                 std::string_view today, std::string_view pay_ref,
                                                 std::string_view note);

// The voucher of a payment row, printed by `printer`. No payment row: NotFound "payment not
// found"; a missing printer or supplier fails the voucher.
AppResult<SupplierVoucher> load_supplier_voucher(storage::Db& db, const storage::RowId& payment_id,
                                                 const ShopSettings& shop,
                                                 const storage::RowId& printer);

// The body of pay_supplier (the guard, purchases_write, is the caller's). Refusals in order:
// "Reference is too long (max 60)", "Note is too long (max 120)"; then under the database lock
// a request id already used answers its voucher (Conflict "This payment was recorded for
// another supplier" when that payment is another supplier's); "Enter the amount paid", "Amount
// is too large", "Enter the cheque number", NotFound "supplier not found".
AppResult<SupplierVoucher> record_supplier_payment(AppState& app, const Actor& actor,
                                                   const PaySupplierArgs& in);

// The body of supplier_voucher (the guard, the purchases view rule, is the caller's).
AppResult<SupplierVoucher> reprint_supplier_voucher(AppState& app, const Actor& actor,
                                                    const SupplierVoucherArgs& in);

}  // namespace rv::app
