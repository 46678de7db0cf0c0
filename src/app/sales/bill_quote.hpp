#pragma once
// The bill quote: what the counter has entered, priced and checked. Batches are taken
// earliest expiry first (or the one the user chose), each line is priced from its batch's
// sale price, the bill is summed and the payments are weighed against the total and the
// customer's khata limit. What is wrong with the entered data comes back as problems beside
// the lines, so the screen can show all of them at once; only input that cannot be quoted at
// all fails with an error. Reads only.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "app/settings/shop_settings.hpp"
#include "app/sales/bill_input.hpp"
#include "domain/money.hpp"
#include "domain/totals.hpp"
#include "storage/sales/sale.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

inline constexpr std::size_t kMaxBillLines = 200;
// The most loose units one bill line may ask for.
inline constexpr std::int64_t kMaxLineUnits = 1'000'000;

enum class ProblemLevel : std::uint8_t { Block, Warn };

struct QuoteProblem {
  std::string message;
  std::optional<std::uint32_t> line;  // the input line; none for the whole bill
  ProblemLevel level = ProblemLevel::Block;
  bool operator==(const QuoteProblem&) const = default;
};

// One batch's share of an input line, ready to be stored.
struct QuoteLine {
  storage::SaleLine line;
  std::uint32_t input = 0;  // index of the BillLineInput it came from
  std::string rack;
};

struct BillQuote {
  std::optional<domain::Paise> customer_balance;  // saved customer only
  std::optional<domain::Paise> credit_limit;      // saved customer with a limit above 0
  std::vector<QuoteLine> lines;                   // input order, a split line in pick order
  std::string title;
  std::vector<QuoteProblem> problems;             // in the order found
  std::vector<std::string> missing_settings;
  std::string today;
  domain::DocTotals totals;
  domain::Paise paid = 0;    // counted payments other than credit
  domain::Paise credit = 0;  // counted credit payments
  domain::Paise due = 0;     // grand total - paid - credit; negative when overpaid
  bool needs_schedule_reason = false;
  domain::Supply supply = domain::Supply::NoTax;
  storage::BillParty party;  // cleaned, as it will be stored
};

// The quote of `input` for `today` ("%Y-%m-%d"), on a connection whose lock the caller holds
// for the whole call. Problems, in order: each line's first (quantity outside 1..1,000,000,
// discount, switched off, whole packs, stock or the chosen batch), the scheduled-drug rule,
// each payment's (not above 0, above ₹10,00,00,000, reference over 60 characters), the
// overpayment, the khata. Errors: more than 200 lines; a party text over its limit (the bare
// "{} is too long (max {})"); a phone that does not read ("invalid input: …"); a malformed
// GSTIN; NotFound customer, prescriber or medicine; a line that cannot be priced; any other
// failed read through map_storage_error.
AppResult<BillQuote> build_bill_quote(const Actor& actor, storage::Db& db, const BillInput& input,
                                      const ShopSettings& settings, std::string_view today);

// Every line's cost withheld from a user without cost_view.
void hide_quote_costs(const Actor& actor, BillQuote& quote);

// The arguments of quote_bill and post_bill after the token.
struct BillArgs {
  BillInput input;
};

// quote_bill (the guard, sales_write, is the row's): the settings, today, the quote under the
// lock; never writes.
AppResult<BillQuote> quote_bill(AppState& app, const Actor& actor, const BillArgs& args);

}  // namespace rv::app

namespace rv::app::wire {
template <> const RecordSpec<BillArgs>& WireRecord<BillArgs>::layout();
}  // namespace rv::app::wire
