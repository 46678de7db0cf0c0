#pragma once
// Posting a priced bill as a goods received note: under the database lock a request id already
// posted answers that bill; otherwise the bill is priced again, its order, invoice number and
// payment on delivery are checked, and one transaction takes the next GRN number, tops up or
// creates the batches, writes the bill and its lines, fills the order, moves the units into
// stock, adds the bill (and the payment with its voucher) to the supplier ledger and writes
// one audit entry. All of it is stored or none of it, numbers included.
#include <optional>
#include <string>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "app/purchases/purchase.hpp"
#include "app/purchases/purchase_pricing.hpp"
#include "app/purchases/purchase_records.hpp"
#include "storage/identity.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

// Money handed over on delivery, checked: amount 1 to the grand total, reference cleaned.
struct DeliveryPayment {
  domain::Paise amount = 0;
  domain::SupplierPayMode mode = domain::SupplierPayMode::Cash;
  std::string pay_ref;
};

struct PurchasePosting {
  std::string fy;             // financial-year label of the received date
  std::string received_date;  // today's business date
  std::string invoice_prefix;
  storage::RowId request_id;
  std::optional<storage::RowId> po_id;
  std::optional<DeliveryPayment> paid;
};

// The one transaction of a posting, on a connection whose lock the caller holds and with a
// quote made under that same hold; answers the new bill's id. Any failure rolls everything back.
AppResult<storage::RowId> write_purchase(storage::Db& db, const Actor& actor,
                                         const PurchaseQuote& quote, const PurchasePosting& posting);

// The body of post_purchase (the guard, purchases_write, is the caller's). After the pricing's
// refusals, in order: the order's ("Order {} is to {}, not this supplier", "Order {} is no
// longer open"), the duplicate invoice, the payment ("Paid amount can't be negative", "Paid now
// can't be more than the bill — record an advance from the supplier's page", the reference's
// length, "Enter the cheque number"). Answers the saved bill.
AppResult<PurchaseDetail> post_purchase(AppState& app, const Actor& actor, const PurchaseArgs& in);

}  // namespace rv::app
