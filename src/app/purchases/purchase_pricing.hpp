#pragma once
// Pricing a supplier's bill before anything is saved: the bill's checks in their fixed order,
// then each line with GST on top of the rate, the loose units it brings, the real cost of a
// pack, the margin against the selling price, the batch it tops up, the medicine's last
// purchase and the warnings that do not block; then the totals, reconciled with the total
// printed on the invoice. Quoting and posting both price with price_purchase, under the
// database lock, so what the quote showed is what is posted. Only reads.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "app/purchases/purchase.hpp"
#include "app/settings/shop_settings.hpp"
#include "domain/dates.hpp"
#include "storage/identity.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

inline constexpr std::size_t kMaxPurchaseLines = 300;

// The priced bill, or the first refusal: Validation sentences for the bill ("This supplier is
// switched off — switch them on first", "Enter the supplier's invoice number", …), "{name}:
// {problem}" for a line's medicine and "Item {n}: {problem}" for its amounts; a storage
// failure (a missing supplier or medicine) through map_storage_error.
AppResult<PurchaseQuote> price_purchase(storage::Db& db, const ShopSettings& settings,
                                        const domain::Date& today, const PurchaseInput& input);

// "Invoice {} from this supplier is already entered as {}".
std::string duplicate_invoice_text(std::string_view invoice_no, std::string_view grn_no);

// quote_purchase's arguments and answer.
struct PurchaseArgs {
  PurchaseInput input;
};
struct PurchaseQuoteView {
  domain::Supply supply = domain::Supply::Intra;
  std::vector<PurchaseQuoteLineResult> lines;
  domain::DocTotals totals;
  domain::Paise exact = 0;
  std::vector<std::string> warnings;  // the duplicate invoice first, then the bill's own
};

// The screen view of each line, in order.
std::vector<PurchaseQuoteLineResult> collect_quote_line_results(
    const std::vector<PurchaseQuoteLine>& lines);

// The body of quote_purchase (the guard, purchases_write, is the caller's): the settings, then
// under one hold of the lock the pricing and the duplicate-invoice warning. Writes nothing.
AppResult<PurchaseQuoteView> quote_purchase(AppState& app, const Actor& actor,
                                            const PurchaseArgs& in);

}  // namespace rv::app
