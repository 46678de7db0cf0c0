#pragma once
// Counter bills started from lines that exist elsewhere: a prescription order's medicines with
// the order's bill request id and party, or what a customer bought on their last bill. Both
// only read; the counter quotes and posts the bill later against the stock of that moment.
// Medicines that can't be sold now (inactive, or no stock in hand at all) are not offered but
// named, so the screen can say what was left off.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "app/rx_orders/rx_order_reads.hpp"
#include "storage/identity.hpp"
#include "storage/medicines/medicine.hpp"
#include "storage/sales/sale.hpp"

namespace rv::app {

// One bill line offered: a medicine as it is now and the loose units to bill.
struct RepeatLine {
  storage::Medicine medicine;
  std::int64_t units = 0;
};

struct RxBillStart {
  storage::RowId bill_request_id;  // the counter bill must take it as its request id
  storage::BillParty party;
  std::vector<RepeatLine> lines;     // in the order's line order
  std::vector<std::string> skipped;  // names of lines not offered, each skipped line once
};

struct RepeatBill {
  std::string bill_no;
  std::string bill_date;
  std::vector<RepeatLine> lines;
  std::vector<std::string> skipped;  // each name once
};

struct RepeatBillArgs {
  storage::RowId customer_id;
};

// The body of rx_bill_start (the guard, sales_write, is the caller's), under one hold of the
// lock: NotFound "order not found", "This order is closed" (delivered or cancelled; any open
// state may start a bill and none is changed), one line per medicine with the units of all its
// lines added up, NotFound "medicine not found" / "customer not found" for rows gone. The
// party: the order's customer, phone, patient and doctor; its address, else the saved
// customer's; the saved customer's GSTIN and state; rx_note "Order {order_no}".
AppResult<RxBillStart> rx_bill_start(AppState& app, const Actor& actor, const RxOrderIdArgs& in);

// The body of repeat_bill: none when the customer has no posted bill (an unknown customer has
// none); otherwise the latest posted bill's number and date and its medicines, each with the
// units not returned summed over its batch lines (fully returned lines are passed over).
// NotFound "medicine not found" for a medicine gone.
AppResult<std::optional<RepeatBill>> repeat_bill(AppState& app, const Actor& actor, const RepeatBillArgs& in);

}  // namespace rv::app
