#pragma once
// Pricing a debit note before anything is saved. A line from a bill goes back at its share of
// what that bill line cost (cumulative shares, so every note of a line adds up to the line) and
// no more than came in on it and has not gone back; a line of stock not bought on a bill here
// names a batch and is priced from the typed rate and GST. All lines of one batch together stay
// within the batch's stock. Quoting and posting both price with price_purchase_return under
// the database lock, so what the quote showed is what is posted. Only reads.
#include <string>
#include <string_view>
#include <vector>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "app/purchases/purchase_return.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

// The priced note or its first refusal, in this order: NotFound "supplier not found"; the
// reason's and the note's length; "Pick what is going back", "A debit note can have at most
// 300 items"; then line by line ("Quantity must be more than 0", "The same bill item is picked
// twice", NotFound "purchase line not found", "{} didn't come on a live bill from {}", "{}
// batch {}: only {} more can go back on that bill", "Pick the batch going back", "Enter the
// rate for stock not bought on a bill here", NotFound "batch"/"medicine", "invalid input: GST
// {}% is not a valid rate", "invalid input: Rate can't be negative"); then "{} batch {}: only
// {} on the shelf" per batch.
//
// The note's supply is that of the bills its bill lines came on, so the document says what its
// lines' CGST/SGST or IGST split says; lines from bills of both supplies are refused ("Items
// from an in-state bill and an out-of-state bill can't go on one debit note — make one note
// for each"). Only a note with no bill line takes its supply from the state codes: "inter"
// when the shop's and the supplier's are both set and differ. Lines of stock not bought on a
// bill here are taxed by the note's supply.
AppResult<PurchaseReturnQuote> price_purchase_return(storage::Db& db, std::string_view shop_state,
                                                     const PReturnInput& input);

struct ReturnableLinesArgs {
  storage::RowId supplier_id;
  std::string q;            // trimmed; at most 100 characters before trimming
  std::string expiring_by;  // "" or "%Y-%m-%d": expiry on or before it
};

// The body of returnable_lines (the guard, purchases_write, is the caller's): "Search text is
// too long", then at most 300 lines of the supplier's posted bills by expiry, name, newest bill.
AppResult<std::vector<storage::ReturnableLine>> find_returnable_lines(AppState& app, const Actor& actor,
                                                             const ReturnableLinesArgs& in);

struct PReturnArgs {
  PReturnInput input;
};

// What the return screen shows of a quote.
struct PurchaseReturnQuoteView {
  domain::Supply supply = domain::Supply::Intra;
  std::vector<storage::PurchaseReturnLine> lines;  // written as name, batch_no, expiry, units, calc
  domain::DocTotals totals;
};

// The body of quote_purchase_return (the guard, purchases_write, is the caller's): the
// settings, then the pricing under the lock. Writes nothing; a blank reason is fine here.
AppResult<PurchaseReturnQuoteView> quote_purchase_return(AppState& app, const Actor& actor,
                                                         const PReturnArgs& in);

}  // namespace rv::app
