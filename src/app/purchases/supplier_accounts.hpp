#pragma once
// The supplier screens' reads and the correction of an account: the supplier list, one
// supplier, a supplier's statement for a period (the balance brought forward, the period's
// rows with their documents and running balance, the debits, credits and closing balance),
// and the adjust row an admin writes with a reason.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "app/purchases/supplier_ledger.hpp"
#include "app/wire/wire_enums.hpp"
#include "domain/enums.hpp"
#include "domain/money.hpp"
#include "storage/identity.hpp"
#include "storage/sqlite.hpp"
#include "storage/suppliers/supplier.hpp"

namespace rv::app {

struct ListSuppliersArgs {
  storage::SupplierQuery query;
};
struct GetSupplierArgs {
  storage::RowId id;
};

// The body of list_suppliers (the guard, the purchases view rule, is the caller's). A search
// text over 100 characters (before trimming): Validation "Search text is too long".
AppResult<storage::SupplierPage> list_suppliers(AppState& app, const Actor& actor,
                                       const ListSuppliersArgs& in);
// The body of get_supplier: NotFound "supplier not found" for a missing or deleted one.
AppResult<storage::Supplier> get_supplier(AppState& app, const Actor& actor, const GetSupplierArgs& in);

struct SupplierStatement {
  storage::Supplier supplier;  // balance over all rows, whatever the period
  std::string from;   // '' = from the beginning
  std::string to;     // '' = up to now
  domain::Paise opening = 0;
  std::vector<storage::SupplierLedgerRow> rows;
  domain::Paise closing = 0;
  domain::Paise debits = 0;
  domain::Paise credits = 0;  // a positive number
};

struct SupplierLedgerArgs {
  storage::RowId supplier_id;
  std::string from;
  std::string to;
};

// The statement over accepted dates (both ends inclusive, '' an open end). The caller holds the
// database lock. A missing supplier: NotFound "supplier".
storage::StorageResult<SupplierStatement> load_supplier_statement(storage::Db& db,
                                                                  const storage::RowId& supplier_id,
                                                                  std::string_view from,
                                                                  std::string_view to);

// The body of supplier_ledger (the guard, the purchases view rule, is the caller's): either
// date not empty and not a calendar date "%Y-%m-%d" is Validation "Date is not a valid date";
// then the statement under the database lock. Writes nothing.
AppResult<SupplierStatement> build_supplier_ledger(AppState& app, const Actor& actor,
                                                   const SupplierLedgerArgs& in);

struct AdjustSupplierArgs {
  storage::RowId supplier_id;
  domain::Paise amount = 0;  // signed: + the shop owes more
  std::string reason;
};

// One transaction: the adjust row (the reason as its note) and the audit entry
// "suppliers.adjust" {amount, reason}. The caller holds the database lock.
AppResult<void> write_supplier_adjustment(storage::Db& db, const Actor& actor,
                                          const storage::RowId& supplier_id,
                                          std::string_view entry_date, domain::Paise amount,
                                          std::string_view reason);

// The body of adjust_supplier (the guard, sales_cancel, is the caller's). Refusals in order:
// "Reason is too long (max 200)", "Give a reason for the correction", "Enter the amount",
// "Amount is too large" beyond ₹10,00,00,000 either way; then under the database lock NotFound
// "supplier not found". Answers the supplier as read after the correction.
AppResult<storage::Supplier> post_supplier_correction(AppState& app, const Actor& actor,
                                             const AdjustSupplierArgs& in);

}  // namespace rv::app
