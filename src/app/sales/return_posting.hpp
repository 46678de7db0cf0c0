#pragma once
// Posting a sale return and printing it. The posting quotes again under the database lock and
// writes, in one transaction, the return with the next return number of the financial year,
// its lines, the returned units on the bill's lines, the restocked units back into their
// batches, the khata part off the customer's account and one audit entry. A request id, once
// posted, answers that return for good.
#include <optional>
#include <string>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "app/sales/return_quote.hpp"
#include "app/sales/sale_return_wire.hpp"
#include "app/settings/shop_settings.hpp"
#include "storage/sales/sale.hpp"
#include "storage/sales/sale_return.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

// What insert_sale_return writes besides the quote.
struct ReturnPosting {
  std::string fy;  // financial-year label of return_date
  std::string invoice_prefix;
  storage::RowId request_id;
  std::string return_date;
  std::string reason;  // cleaned, never empty
  std::optional<domain::PaymentMode> refund_mode;  // none when nothing is handed back
  const storage::Sale* bill = nullptr;
};

// The one transaction of a return on a connection whose lock the caller holds; answers the new
// return's id. Any failure rolls everything back (a broken table rule or a missing bill line
// through map_storage_error, a used request id or number as "This code or number is already
// in use").
AppResult<storage::RowId> insert_sale_return(storage::Db& db, const Actor& actor, const ReturnPosting& posting,
                                             const ReturnQuote& quote);

// The body of post_return after its guard (sales_return): under one hold of the lock, a
// return already saved for the request answers as it is; otherwise the refusals in order (the
// reason's length, "Say why the medicines came back", the quote's, "Choose what is coming
// back", "The return changed while saving. Check the amount and save again.", "Hand the money
// back as cash, UPI or card"), then insert_sale_return and the return read back.
AppResult<storage::SaleReturn> post_return(AppState& app, const Actor& actor, const ReturnArgs& args);

struct ReturnPrintArgs {
  storage::RowId id;
};

// What a printed return needs.
struct ReturnPrint {
  storage::SaleReturn ret;
  std::string title;
  storage::BillParty party;
  ShopSettings shop;
  std::string amount_words;
  std::string printed_by;
};

// The body of return_print after its guard (the sales view): the return, its bill and the
// printing user (NotFound "return", "bill", "user" in that order), and one audit entry
// "sales.return_print" {return_no} on the bill, also for a reprint.
AppResult<ReturnPrint> return_print(AppState& app, const Actor& actor, const ReturnPrintArgs& args);

}  // namespace rv::app

namespace rv::app::wire {
template <> const RecordSpec<ReturnPrintArgs>& WireRecord<ReturnPrintArgs>::layout();
}  // namespace rv::app::wire
