#pragma once
// Debit notes kept: posting a priced note in one transaction (its number from the year's
// "debit:" counter, the note and its lines, the bill lines' returned units raised, the units
// taken out of stock, the total taken off what the shop owes the supplier, one audit entry),
// and the readers of one note and of a filtered page. A note's money never changes afterwards.
#include <string>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "app/purchases/purchase_return.hpp"
#include "app/purchases/purchase_return_pricing.hpp"
#include "storage/identity.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

struct PurchaseReturnPosting {
  std::string fy;           // financial-year label of the return date
  std::string return_date;  // today's business date
  std::string invoice_prefix;
  storage::RowId request_id;
};

// The one transaction of a posting, on a connection whose lock the caller holds and with a quote
// made under that same hold (whose reason the caller has checked); answers the note's id. A
// refused stock move ("Only {} in stock in this batch") or any other failure rolls it all back,
// the number included.
AppResult<storage::RowId> write_purchase_return(storage::Db& db, const Actor& actor,
                                                const PurchaseReturnQuote& quote,
                                                const PurchaseReturnPosting& posting);

// The note, its live lines by position, the supplier as it is now and the given settings;
// NotFound "debit note not found" for a missing note.
AppResult<PurchaseReturnDetail> load_purchase_return_detail(storage::Db& db, const storage::RowId& id,
                                                            const ShopSettings& shop);
// The body of post_purchase_return (the guard, purchases_write, is the caller's): a request id
// already posted answers that note untouched; otherwise the pricing's refusals, then "Give a
// reason for sending these back", then the write. Answers the saved note.
AppResult<PurchaseReturnDetail> post_purchase_return(AppState& app, const Actor& actor,
                                                     const PReturnArgs& in);

struct ListPurchaseReturnsArgs {
  storage::PReturnQuery query;
};
struct PurchaseReturnIdArgs {
  storage::RowId id;
};

// The bodies of list_purchase_returns and purchase_return_detail (the guard, the purchases view
// rule, is the caller's). Nothing is written.
AppResult<storage::PurchaseReturnPage> list_purchase_returns(AppState& app, const Actor& actor,
                                                    const ListPurchaseReturnsArgs& in);
AppResult<PurchaseReturnDetail> purchase_return_detail(AppState& app, const Actor& actor,
                                                       const PurchaseReturnIdArgs& in);

}  // namespace rv::app
