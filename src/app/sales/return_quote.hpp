#pragma once
// The quote of a sale return: which bill lines come back and how many units, what they are
// worth (each line's share worked so that all returns of a line add up to the line), how much
// comes off the customer's khata and how much is handed back, and whether it goes out as a
// GST credit note. Reads only; the posting quotes again under the lock it writes under.
#include <string>
#include <string_view>
#include <vector>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "app/wire/bill_inputs.hpp"
#include "domain/money.hpp"
#include "storage/sales/sale_return.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

struct ReturnQuote {
  std::vector<storage::SaleReturnLine> lines;  // input order; 0-unit lines left out
  std::string title;
  storage::ReturnTotals totals;
  domain::Paise to_khata = 0;  // 0 ≤ to_khata ≤ total
  domain::Paise refunded = 0;  // total - to_khata
  bool credit_note = false;
};

// "Credit note" or "Sale return".
std::string_view return_document_title(bool credit_note);

// The quote of `input` on `return_date` ("%Y-%m-%d"), on a connection whose lock the caller
// holds. Refusals (Validation), the first failing line ending the quote: "This bill was
// cancelled", "A bill line is listed twice", "That line is not on this bill", "{name}: only
// {quantity} can come back" (negative units too). NotFound "bill not found"; a failed read
// through map_storage_error. Lines of 0 units are skipped before any check.
AppResult<ReturnQuote> build_return_quote(storage::Db& db, const ReturnInput& input, std::string_view return_date);

struct ReturnArgs {
  ReturnInput input;
};

// quote_return (the guard, sales_return, is the row's): today, the quote under the lock.
AppResult<ReturnQuote> quote_return(AppState& app, const Actor& actor, const ReturnArgs& args);

}  // namespace rv::app

namespace rv::app::wire {
template <> const RecordSpec<ReturnArgs>& WireRecord<ReturnArgs>::layout();
}  // namespace rv::app::wire
