#pragma once
// Posting a bill: the quote again under the database lock, the refusals in their fixed order,
// then one transaction that takes the next bill number of the financial year and writes the
// bill, its lines and payments, the stock moves, the khata entry for credit, the removal of
// the held draft, the prescription order billed from the same request and one audit entry.
// All of it is stored or none of it: the number counter moves inside the transaction, so a
// failed posting uses up no number. A request id, once posted, answers that bill for good.
#include <optional>
#include <string>
#include <vector>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "app/sales/bill_quote.hpp"
#include "app/sales/sale_detail.hpp"
#include "storage/sales/sale.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

// What insert_bill writes, all from the quote, the input and the settings.
struct BillPosting {
  std::string fy;  // financial-year label of bill_date
  std::string invoice_prefix;
  std::string pharmacist_name;
  std::string pharmacist_reg;
  storage::RowId request_id;
  std::string bill_date;  // today's business date
  storage::BillParty party;
  domain::DocTotals totals;
  domain::Supply supply = domain::Supply::NoTax;
  domain::Paise paid = 0;
  domain::Paise credit = 0;
  std::string schedule_reason;  // empty unless the quote asked for one
  std::vector<storage::SaleLine> lines;
  std::vector<storage::SalePayment> payments;
};

// The posting of a quoted bill of `bill_date`: the quote's party, money and line rows, the
// input's request id and payment rows, the settings' invoice prefix and pharmacist. The
// reason is kept only when the quote asked for one.
BillPosting bill_posting_of(const BillQuote& quote, const BillInput& input, const ShopSettings& settings,
                            std::string bill_date, std::string fy, const std::string& schedule_reason);

// The line rows: each quote line's SaleLine, in quote order.
std::vector<storage::SaleLine> collect_sale_line_rows(const std::vector<QuoteLine>& lines);
// The payment rows: every input payment in order, its reference trimmed.
std::vector<storage::SalePayment> collect_sale_payment_rows(const std::vector<SalePayment>& payments);

// The one transaction of a posting, on a connection whose lock the caller holds; answers the
// new bill's id. Any failure rolls everything back (stock refusals as their own sentence, a
// broken table rule as Internal, a used request id or bill number as "This code or number is
// already in use").
AppResult<storage::RowId> insert_bill(storage::Db& db, const Actor& actor, const BillPosting& posting);

// The prescription order started for this bill request, moved to delivered with the bill's
// id; none when there is no such order or it is already delivered or cancelled. Inside the
// caller's transaction; no audit entry of its own.
storage::StorageResult<std::optional<storage::RowId>> link_rx_order_to_bill(storage::Db& db, const Actor& actor,
                                                                            const storage::RowId& request_id,
                                                                            const storage::RowId& sale_id);

// The body of post_bill after the guard (sales_write): under one hold of the lock, a bill
// already posted for the request answers as it is; otherwise the quote and the refusals in
// order (missing shop details, the first block problem, no lines, the reason's length, a
// missing reason, money still due, a changed total), then insert_bill. Answers the saved
// bill's detail.
AppResult<SaleDetail> post_bill(AppState& app, const Actor& actor, const BillArgs& args);

}  // namespace rv::app
