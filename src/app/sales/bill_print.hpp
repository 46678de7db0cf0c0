#pragma once
// The bill print payload: everything the bill paper shows, laid out by the front end, with
// the UPI link of the part left on the khata. Every print leaves one "sales.print" entry, or
// nothing is printed.
#include <optional>
#include <string>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "app/sales/sale_detail.hpp"
#include "app/settings/shop_settings.hpp"
#include "app/wire/reader.hpp"

namespace rv::app {

struct BillPrint {
  SaleDetail detail;
  ShopSettings shop;
  std::string state_name;           // of the shop's state code; "" when unknown
  std::string customer_state_name;  // of the bill's customer state; "" when blank or unknown
  std::string amount_words;         // the grand total
  std::string tax_note;             // composition shops only
  std::optional<std::string> upi_uri;
  std::string printed_by;  // the signed-in user's display name, read now
};

// The link when the shop shows the QR, has a UPI id, and the bill stands with credit above 0;
// none otherwise.
std::optional<std::string> bill_upi_uri(const ShopSettings& shop, const storage::Sale& sale);

// The "sales.print" entry with {"bill_no"}, in a transaction of its own; the caller holds the
// database lock.
storage::StorageResult<void> audit_bill_print(storage::Db& db, const storage::RowId& user_id,
                                              const storage::RowId& bill_id, const std::string& bill_no);

// The body of sale_print (the guard, the sales view, is the caller's): the bill, the printing
// user and the audit entry under one hold of the lock.
AppResult<BillPrint> sale_print(AppState& app, const Actor& actor, const SaleIdArgs& in);

}  // namespace rv::app

namespace rv::app::wire {
template <> const RecordSpec<BillPrint>& WireRecord<BillPrint>::layout();
}  // namespace rv::app::wire
