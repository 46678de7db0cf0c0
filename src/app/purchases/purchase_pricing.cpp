/*
 * Turns a typed supplier bill into a priced quote, stopping at the first refusal. price_purchase
 * fills one PurchaseQuote: check_bill_header has to run first, because the supplier it loads
 * decides whether the supply crosses a state border, and price_line needs that answer for the tax.
 * Lines are priced one at a time and in order, since each is compared with those already accepted.
 * Their amounts are then summed and settled against the typed invoice total. quote_purchase adds
 * the lock and the duplicate-invoice lookup around all this.
 */
#include "app/purchases/purchase_pricing.hpp"

#include <fmt/format.h>

#include "app/base/mapped.hpp"
#include "app/base/text_input.hpp"
#include "domain/checks.hpp"
#include "domain/expiry.hpp"
#include "domain/try.hpp"
#include "domain/unicode.hpp"
#include "storage/medicines/medicine_store.hpp"
#include "storage/medicines/stock_ledger.hpp"
#include "storage/purchases/purchase_store.hpp"
#include "storage/suppliers/supplier_store.hpp"

namespace rv::app {
namespace {

// The limit is exclusive: 89 days left brings the warning, 90 does not.
constexpr std::int64_t kNearExpiryDays = 90;
// The limit is inclusive: an invoice 400 days old passes, one 401 days old is refused.
constexpr std::int64_t kMostDaysBack = 400;
// The rate may rise by 10 % before the line warns.
constexpr domain::Int128 kRateRiseBp = 11000;

// Changes a to z only, so "ab-12" becomes "AB-12"; the bytes of non-ASCII UTF-8 characters fall
// outside that range and stay intact. Invoice and batch numbers both pass through here, so typing
// them in another case does not make them look new.
std::string ascii_upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

AppError for_medicine(std::string_view name, std::string_view problem) {
  return validation_error(fmt::format("{}: {}", name, problem));
}

// The position counts from one, as price_purchase passes the index plus one.
AppError for_item(std::size_t position, const domain::DomainError& error) {
  return validation_error(fmt::format("Item {}: {}", position, domain::describe_domain_error(error)));
}

// The bill's own fields, checked in order into the quote.
AppResult<void> check_bill_header(storage::Db& db, const domain::Date& today,
                                  const PurchaseInput& input, PurchaseQuote& quote) {
  // Kept in the quote because price_purchase later reads its state code, licence number and GSTIN.
  RV_ASSIGN(auto supplier, read_or_map(storage::load_supplier(db, input.supplier_id)));
  quote.supplier = std::move(supplier);
  if (!quote.supplier.active) {
    return std::unexpected(validation_error("This supplier is switched off — switch them on first"));
  }
  RV_ASSIGN(std::string invoice_no, clean_text_input(input.invoice_no, 40, "Invoice number"));
  quote.invoice_no = ascii_upper(std::move(invoice_no));
  if (quote.invoice_no.empty()) {
    return std::unexpected(validation_error("Enter the supplier's invoice number"));
  }
  const std::optional<domain::Date> invoice_date =
      domain::parse_date(domain::trim_unicode(input.invoice_date));
  if (!invoice_date) return std::unexpected(validation_error("Invoice date is not a valid date"));
  // Days from the invoice to today: zero for a bill dated today, negative for one dated ahead.
  const std::int64_t back = domain::days_apart(today, *invoice_date);
  if (back < 0) return std::unexpected(validation_error("Invoice date is in the future"));
  if (back > kMostDaysBack) {
    return std::unexpected(
        validation_error("Invoice date is more than a year back — check the date"));
  }
  quote.invoice_date = domain::format_date(*invoice_date);
  RV_ASSIGN(quote.note, clean_text_input(input.note, 300, "Note"));
  if (input.lines.empty()) return std::unexpected(validation_error("Add at least one item"));
  if (input.lines.size() > kMaxPurchaseLines) {
    return std::unexpected(
        validation_error(fmt::format("A bill can have at most {} items", kMaxPurchaseLines)));
  }
  return {};
}

// What stays the same for every line of one bill. It holds references, so it must not outlive the
// price_purchase call that builds it.
struct LineContext {
  storage::Db& db;
  const ShopSettings& settings;
  const domain::Date& today;
  // Formatted once here instead of for each medicine lookup.
  std::string today_text;
  // True when shop and supplier are in different known states; it is handed on to the tax split.
  bool inter = false;
  // True when the shop is on regular GST. Cost and selling price are then both taken without GST;
  // otherwise both include it.
  bool regular = false;
};

// One line priced, or its refusal. `scheduled` is set for a schedule H, H1 or X medicine.
AppResult<PurchaseQuoteLine> price_line(const LineContext& ctx, std::size_t position,
                                        const PurchaseLineInput& in,
                                        const std::vector<PurchaseQuoteLine>& earlier,
                                        bool& scheduled) {
  RV_ASSIGN(auto medicine, read_or_map(storage::get_medicine(ctx.db, in.medicine_id, ctx.today_text)));
  const std::string& name = medicine.name;
  if (!medicine.active) return std::unexpected(for_medicine(name, "switched off — switch it on first"));

  PurchaseQuoteLine line;
  line.input = in;
  line.hsn = medicine.hsn;
  RV_ASSIGN(std::string batch_no, clean_text_input(in.batch_no, 40, "Batch number"));
  line.batch_no = ascii_upper(std::move(batch_no));
  if (line.batch_no.empty()) return std::unexpected(for_medicine(name, "enter the batch number"));

  // A month typed as 12/30 comes back as its last day, 2030-12-31, while a full date such as
  // 2030-12-15 keeps its day. The comparison with the stored batch further down depends on this
  // form.
  auto expiry = domain::parse_batch_expiry(in.expiry);
  if (!expiry) return std::unexpected(for_medicine(name, expiry.error().text));
  const std::optional<domain::Date> expiry_date = domain::parse_date(*expiry);
  if (!expiry_date) return std::unexpected(validation_error("Expiry is not a valid date"));
  line.expiry = std::move(*expiry);
  // Zero on the expiry day itself, which is still accepted; the refusal starts the day after.
  const std::int64_t days_left = domain::days_apart(*expiry_date, ctx.today);
  if (days_left < 0) {
    return std::unexpected(
        for_medicine(name, fmt::format("batch {} has already expired", line.batch_no)));
  }
  // A blank manufacturing date counts as not given, so it is skipped and not refused.
  if (in.mfg_date && !domain::trim_unicode(*in.mfg_date).empty()) {
    auto mfg = domain::parse_batch_expiry(*in.mfg_date);
    if (!mfg) return std::unexpected(for_medicine(name, mfg.error().text));
    line.mfg_date = std::move(*mfg);
  }

  // A rate typed on the line wins over the medicine's own. Rates are in basis points, so 1200 is
  // 12 %.
  auto gst = domain::check_gst_rate(in.gst_bp.value_or(medicine.gst_rate_bp));
  if (!gst) return std::unexpected(for_medicine(name, domain::describe_domain_error(gst.error())));
  // With no selling price typed the pack is taken to sell at its MRP.
  const domain::Paise sale = in.sale.value_or(in.mrp);
  if (auto prices = domain::check_batch_prices(in.mrp, sale, std::nullopt); !prices) {
    return std::unexpected(for_medicine(name, domain::describe_domain_error(prices.error())));
  }
  // A batch is known by medicine, upper-cased number and MRP, the same three used for the stock
  // lookup below, so "ab-1" and "AB-1" clash at one MRP but not at two. This comes before the
  // amounts are priced, so a repeated line is reported as a repeat even when its quantity is wrong
  // too.
  for (const PurchaseQuoteLine& before : earlier) {
    if (before.input.medicine_id == in.medicine_id && before.batch_no == line.batch_no &&
        before.input.mrp == in.mrp) {
      return std::unexpected(
          for_medicine(name, fmt::format("batch {} is entered twice", line.batch_no)));
    }
  }

  // Has to succeed before the division below: a line with no packs is refused here, and packs is
  // the divisor for the cost.
  auto calc = domain::price_purchase_line(in.qty, in.free, in.rate, in.discount_bp, *gst, ctx.inter);
  if (!calc) return std::unexpected(for_item(position, calc.error()));
  const domain::Int128 packs = domain::Int128{in.qty} + in.free;
  // Worked out in 128 bits and range-checked before the cast to 64 bits near the end, so a huge
  // quantity is refused and cannot wrap round.
  const domain::Int128 units = packs * medicine.pack_size;
  if (!domain::fits_paise(units)) return std::unexpected(for_medicine(name, "quantity is too large"));
  // Free packs share the cost. Ten packs at 100.00 with two free and 12 % GST cost 100000 / 12 =
  // 8333 paise each on regular GST, where the tax can be claimed back, and 112000 / 12 = 9333
  // otherwise.
  const domain::Paise cost = static_cast<domain::Paise>(
      domain::round_div(ctx.regular ? calc->taxable : calc->total, packs));

  RV_ASSIGN(const std::optional<storage::RowId> found,
            read_or_map(storage::find_batch_by_identity(ctx.db, in.medicine_id, line.batch_no, in.mrp,
                                                        std::nullopt)));
  if (found) {
    RV_ASSIGN(auto batch, read_or_map(storage::get_batch(ctx.db, *found)));
    // One batch has one expiry, so the stock may only be topped up when the full dates agree. The
    // message shows just year and month, so two dates within one month are refused as well.
    if (batch.expiry != line.expiry) {
      return std::unexpected(for_medicine(
          name, fmt::format("batch {} is already in stock with expiry {} — check the expiry",
                            line.batch_no, batch.expiry.substr(0, 7))));
    }
    // Set only once the expiry has matched; adds_to_batch is read from it below.
    line.batch_id = *found;
  }

  PurchaseQuoteLineResult& view = line.view;
  if (days_left < kNearExpiryDays) view.warnings.push_back(fmt::format("Expires in {} days", days_left));
  if (medicine.mrp && *medicine.mrp != in.mrp) {
    view.warnings.push_back(fmt::format("MRP was ₹{}", domain::format_money(*medicine.mrp)));
  }
  RV_ASSIGN(std::optional<storage::LastBuy> last,
            read_or_map(storage::find_last_purchase_rate(ctx.db, in.medicine_id)));
  // Compared by cross-multiplying to avoid rounding: after a last rate of 100.00, 110.00 stays
  // quiet and 110.01 warns. The last rate must be above zero for a rise to mean anything.
  if (last && in.qty > 0 && last->rate > 0 &&
      domain::Int128{in.rate} * 10000 > domain::Int128{last->rate} * kRateRiseBp) {
    view.warnings.push_back(fmt::format("Rate up from ₹{} ({}, {})",
                                        domain::format_money(last->rate), last->supplier_name,
                                        last->date));
  }
  // Takes GST out of the selling price on regular GST, so it stands on the same footing as the
  // cost: 15000 at 12 % becomes 13393.
  const domain::Int128 selling =
      ctx.regular ? domain::round_div(domain::Int128{sale} * 10000, 10000 + domain::Int128{*gst})
                  : domain::Int128{sale};
  // A share of the selling price, not of the cost, in basis points: (13393 - 8333) * 10000 / 13393
  // = 3778, or 37.78 %. It goes negative when the pack sells at a loss.
  const domain::Int128 margin = domain::round_div((selling - cost) * 10000, selling);
  if (!domain::fits_paise(margin)) return std::unexpected(for_item(position, domain::amount_too_large_error()));
  if (selling < cost) view.warnings.push_back("Costs more than it sells for");
  // Only ever switched on, so one such medicine marks the whole bill whatever lines follow.
  if (medicine.schedule != domain::Schedule::None) scheduled = true;

  view.name = name;
  view.pack_size = medicine.pack_size;
  view.pack_label = medicine.pack_label;
  view.units = static_cast<std::int64_t>(units);
  view.gst_bp = *gst;
  view.calc = *calc;
  view.cost = cost;
  view.sale = sale;
  view.margin_bp = static_cast<std::int64_t>(margin);
  view.adds_to_batch = line.batch_id.has_value();
  view.last_buy = std::move(last);
  return line;
}

}  // namespace

std::string duplicate_invoice_text(std::string_view invoice_no, std::string_view grn_no) {
  return fmt::format("Invoice {} from this supplier is already entered as {}", invoice_no, grn_no);
}

AppResult<PurchaseQuote> price_purchase(storage::Db& db, const ShopSettings& settings,
                                        const domain::Date& today, const PurchaseInput& input) {
  PurchaseQuote quote;
  RV_TRY(check_bill_header(db, today, input, quote));
  // When either state code is blank the supply counts as within the state.
  const bool inter = !settings.state_code.empty() && !quote.supplier.state_code.empty() &&
                     settings.state_code != quote.supplier.state_code;
  quote.supply = inter ? domain::Supply::Inter : domain::Supply::Intra;
  const LineContext ctx{db, settings, today, domain::format_date(today), inter,
                        settings.gst_mode == GstMode::Regular};

  bool scheduled = false;
  quote.lines.reserve(input.lines.size());
  std::vector<domain::LineCalc> calcs;
  calcs.reserve(input.lines.size());
  for (std::size_t i = 0; i < input.lines.size(); ++i) {
    RV_ASSIGN(PurchaseQuoteLine line,
              price_line(ctx, i + 1, input.lines[i], quote.lines, scheduled));
    calcs.push_back(line.view.calc);
    quote.lines.push_back(std::move(line));
  }

  auto sums = domain::sum_bill_totals(calcs, false);
  if (!sums) return std::unexpected(domain_error_prefixed(sums.error()));
  quote.exact = sums->exact;
  auto settled = domain::reconcile_bill_total(quote.exact, input.invoice_total);
  if (!settled) return std::unexpected(domain_error_prefixed(settled.error()));
  // The sums go in first and the settled figures over them; the other way round the round-off and
  // grand total would be lost.
  quote.totals = *sums;
  quote.totals.round_off = settled->round_off;
  quote.totals.grand_total = settled->grand_total;

  if (scheduled && quote.supplier.dl_no.empty()) {
    quote.warnings.emplace_back(
        "This bill has Schedule H/H1/X medicines — keep the supplier's drug licence number on file");
  }
  if (ctx.regular && quote.supplier.gstin.empty()) {
    quote.warnings.emplace_back(
        "No GSTIN for this supplier — GST on this bill can't be claimed back");
  }
  return quote;
}

std::vector<PurchaseQuoteLineResult> collect_quote_line_results(
    const std::vector<PurchaseQuoteLine>& lines) {
  std::vector<PurchaseQuoteLineResult> views;
  views.reserve(lines.size());
  for (const auto& line : lines) views.push_back(line.view);
  return views;
}

AppResult<PurchaseQuoteView> quote_purchase(AppState& app, const Actor&, const PurchaseArgs& in) {
  RV_ASSIGN(ShopSettings settings, load_settings(app));
  const domain::Date today = domain::ist_date_from_ms(domain::now_ms());
  RV_ASSIGN(DbGuard db, lock_db(app));
  // Runs as a lambda so that a refusal leaves only the lambda and the unlock below is reached on
  // success and failure alike.
  auto quoted = [&]() -> AppResult<PurchaseQuoteView> {
    RV_ASSIGN(PurchaseQuote quote, price_purchase(*db, settings, today, in.input));
    // Looks up the cleaned, upper-cased number from the quote and not the raw input. A match is
    // only a warning here, and the quote is still returned.
    RV_ASSIGN(auto duplicate,
              read_or_map(storage::find_duplicate_invoice(*db, in.input.supplier_id, quote.invoice_no)));
    PurchaseQuoteView view{quote.supply, collect_quote_line_results(quote.lines), quote.totals,
                           quote.exact, std::move(quote.warnings)};
    if (duplicate) {
      view.warnings.insert(view.warnings.begin(),
                           duplicate_invoice_text(quote.invoice_no, duplicate->grn_no));
    }
    return view;
  }();
  unlock_db(std::move(db));
  return quoted;
}

}  // namespace rv::app
