/*
 * Turns an entered debit note into priced lines, a supply and totals, reading the database and
 * writing nothing. price_purchase_return walks the lines once: a bill line gets its share of the
 * amounts stored on the bill, while a shelf line gets only a taxable value, because its tax
 * depends on a supply that is settled after all lines are read. Batch totals are then checked
 * against stock, the shelf lines are taxed and the totals summed. The pricing expects its caller
 * to hold the database lock; the two entry points after it take the lock themselves.
 */
#include "app/purchases/purchase_return_pricing.hpp"

#include <algorithm>
#include <limits>
#include <optional>

#include <fmt/format.h>

#include "app/base/text_input.hpp"
#include "domain/checks.hpp"
#include "domain/try.hpp"
#include "domain/unicode.hpp"
#include "app/base/mapped.hpp"
#include "storage/medicines/medicine_store.hpp"
#include "storage/medicines/stock_ledger.hpp"
#include "storage/purchases/purchase_return_store.hpp"
#include "storage/suppliers/supplier_store.hpp"

namespace rv::app {
namespace {

constexpr std::int64_t kMaxReturnableRows = 300;

// n more units of a bill line of U units of which R went back already: each amount's share is
// the difference of its cumulative rounded shares, so the notes of a line add up to the line.
domain::DomainResult<domain::LineCalc> bill_line_share(const domain::LineCalc& line, std::int64_t units,
                                                       std::int64_t returned, std::int64_t now) {
  // Shares are taken before and after this note and subtracted. A taxable value of 100 over 3
  // units, sent back one at a time, gives 33 - 0 = 33, 67 - 33 = 34 and 100 - 67 = 33, which is
  // 100 again; rounding 100 / 3 each time would give 99. The caller must pass units above 0, as it
  // is the divisor.
  const domain::Int128 before = returned;
  const domain::Int128 after = domain::Int128{returned} + now;
  const auto share = [&](domain::Paise amount) {
    return domain::round_div(domain::Int128{amount} * after, units) -
           domain::round_div(domain::Int128{amount} * before, units);
  };
  const domain::Int128 gross = share(line.gross);
  const domain::Int128 taxable = share(line.taxable);
  const domain::Int128 cgst = share(line.cgst);
  const domain::Int128 sgst = share(line.sgst);
  const domain::Int128 igst = share(line.igst);
  // The discount is what gross leaves over taxable, and the total is summed from its parts, so
  // each note's own figures agree; sharing those two separately could put them a paisa apart.
  return domain::line_calc_from_wide(gross, gross - taxable, taxable, cgst, sgst, igst,
                                     taxable + cgst + sgst + igst);
}

// GST on top of a typed line's taxable value, split by the note's supply.
domain::DomainResult<domain::LineCalc> shelf_line_calc(domain::Paise taxable, domain::BasisPoints gst_bp,
                                                       domain::Supply supply) {
  const domain::Int128 base = taxable;
  domain::Int128 cgst = 0;
  domain::Int128 igst = 0;
  if (supply == domain::Supply::Inter) {
    igst = domain::round_div(base * gst_bp, 10000);
  } else {
    // Half the rate, rounded once and used for both halves, so CGST and SGST are equal: 400 at 500
    // basis points gives 400 * 500 / 20000 = 10 each.
    cgst = domain::round_div(base * gst_bp, 20000);
  }
  return domain::line_calc_from_wide(base, 0, base, cgst, cgst, igst, base + cgst + cgst + igst);
}

// Units of one batch added up over the whole note, from bill and shelf lines alike; first_name is
// kept for the refusal.
struct BatchUse {
  storage::RowId batch_id;
  std::string first_name;
  std::int64_t units = 0;
};

void add_batch_use(std::vector<BatchUse>& uses, const storage::PurchaseReturnLine& line) {
  auto known = std::ranges::find(uses, line.batch_id, &BatchUse::batch_id);
  if (known == uses.end()) {
    uses.push_back({line.batch_id, line.name, line.units});
  } else {
    // Saturates: any sum past the range is far above a batch's stock and refused the same.
    if (__builtin_add_overflow(known->units, line.units, &known->units)) {
      known->units = std::numeric_limits<std::int64_t>::max();
    }
  }
}

// A line of stock not bought on a bill here, priced before tax; its tax waits for the supply.
AppResult<storage::PurchaseReturnLine> price_shelf_line(storage::Db& db, const PReturnLineInput& in) {
  if (!in.batch_id) return std::unexpected(validation_error("Pick the batch going back"));
  if (!in.rate) {
    return std::unexpected(validation_error("Enter the rate for stock not bought on a bill here"));
  }
  RV_ASSIGN(auto batch, read_or_map(storage::get_batch(db, *in.batch_id)));
  RV_ASSIGN(auto medicine, read_or_map(storage::get_medicine(db, batch.medicine_id, "")));
  // A typed GST rate wins over the medicine's own, and whichever is used must pass the same check.
  auto gst = domain::check_gst_rate(in.gst_bp.value_or(medicine.gst_rate_bp));
  if (!gst) return std::unexpected(domain_error_prefixed(gst.error()));
  storage::PurchaseReturnLine line;
  line.id = storage::new_row_id();
  if (*in.rate < 0) {
    return std::unexpected(domain_error_prefixed(domain::DomainError::invalid("Rate can't be negative")));
  }
  // The rate is per pack but the quantity is in units, so 4 units of a pack of 3 at 300 come to 4
  // * 300 / 3 = 400. A stored pack size below 1 counts as 1, which keeps the divisor above zero.
  const std::int64_t pack_size = std::max<std::int64_t>(medicine.pack_size, 1);
  const domain::Int128 gross = domain::round_div(domain::Int128{in.units} * *in.rate, pack_size);
  if (!domain::fits_paise(gross)) return std::unexpected(domain_error_prefixed(domain::amount_too_large_error()));
  // Only the amounts before tax are set here; shelf_line_calc replaces the whole calc later, and
  // the caller's loop fills in position and units.
  line.calc.gross = line.calc.taxable = static_cast<domain::Paise>(gross);
  line.medicine_id = batch.medicine_id;
  line.batch_id = batch.id;
  line.name = medicine.name;
  line.hsn = medicine.hsn;
  line.batch_no = batch.batch_no;
  line.expiry = batch.expiry;
  line.pack_size = pack_size;
  line.rate = *in.rate;
  line.gst_bp = *gst;
  return line;
}

}  // namespace

AppResult<PurchaseReturnQuote> price_purchase_return(storage::Db& db, std::string_view shop_state,
                                                     const PReturnInput& input) {
  PurchaseReturnQuote quote;
  RV_ASSIGN(auto supplier, read_or_map(storage::load_supplier(db, input.supplier_id)));
  quote.supplier = std::move(supplier);
  RV_ASSIGN(quote.reason, clean_text_input(input.reason, 200, "Reason"));
  RV_ASSIGN(quote.note, clean_text_input(input.note, 300, "Note"));
  if (input.lines.empty()) return std::unexpected(validation_error("Pick what is going back"));
  if (input.lines.size() > kMaxPurchaseReturnLines) {
    return std::unexpected(validation_error(
        fmt::format("A debit note can have at most {} items", kMaxPurchaseReturnLines)));
  }

  // Stays empty until a taxed bill line is read; if none is, the state codes decide.
  std::optional<domain::Supply> bills_supply;
  // Indexes of the lines still without tax. Input and quote share one index, as each input line
  // adds exactly one quote line.
  std::vector<std::size_t> shelf_lines;
  std::vector<BatchUse> batches;
  quote.lines.reserve(input.lines.size());
  for (std::size_t i = 0; i < input.lines.size(); ++i) {
    const PReturnLineInput& in = input.lines[i];
    if (in.units <= 0) return std::unexpected(validation_error("Quantity must be more than 0"));
    storage::PurchaseReturnLine line;
    if (!in.purchase_line_id) {
      RV_ASSIGN(line, price_shelf_line(db, in));
      shelf_lines.push_back(i);
    } else {
      const storage::RowId& bill_line_id = *in.purchase_line_id;
      // The stored returned_units doesn't count this note yet, so two picks of one bill line would
      // each see the full remainder: with 3 left, two lines of 2 would both pass.
      for (std::size_t j = 0; j < i; ++j) {
        if (input.lines[j].purchase_line_id == bill_line_id) {
          return std::unexpected(validation_error("The same bill item is picked twice"));
        }
      }
      RV_ASSIGN(storage::ReturnSourceLine bill,
                read_or_map(storage::load_return_source_line(db, bill_line_id)));
      if (bill.supplier_id != quote.supplier.id || !bill.posted) {
        return std::unexpected(validation_error(
            fmt::format("{} didn't come on a live bill from {}", bill.name, quote.supplier.name)));
      }
      // The limit set by the bill; what is still on the shelf is a separate limit, checked per
      // batch after the loop.
      const std::int64_t available = bill.units - bill.returned_units;
      if (in.units > available) {
        return std::unexpected(validation_error(fmt::format(
            "{} batch {}: only {} more can go back on that bill", bill.name, bill.batch_no,
            std::max<std::int64_t>(available, 0))));
      }
      // A NoTax bill neither clashes with the other bills nor sets the note's supply.
      if (bill.supply != domain::Supply::NoTax) {
        if (bills_supply && *bills_supply != bill.supply) {
          return std::unexpected(validation_error(
              "Items from an in-state bill and an out-of-state bill can't go on one debit note — "
              "make one note for each"));
        }
        bills_supply = bill.supply;
      }
      line.id = storage::new_row_id();
      auto calc = bill_line_share(bill.calc, bill.units, bill.returned_units, in.units);
      if (!calc) return std::unexpected(domain_error_prefixed(calc.error()));
      line.calc = *calc;
      line.purchase_line_id = bill_line_id;
      line.purchase_id = bill.purchase_id;
      line.medicine_id = bill.medicine_id;
      line.batch_id = bill.batch_id;
      line.name = std::move(bill.name);
      line.hsn = std::move(bill.hsn);
      line.batch_no = std::move(bill.batch_no);
      line.expiry = std::move(bill.expiry);
      line.pack_size = bill.pack_size;
      line.rate = bill.rate;
      line.gst_bp = bill.gst_bp;
    }
    line.position = static_cast<std::int64_t>(i) + 1;
    line.units = in.units;
    // Must come before the move below, as it copies the line's batch and name.
    add_batch_use(batches, line);
    quote.lines.push_back(std::move(line));
  }

  // Waits for the whole note because several lines may draw on one batch: 2 + 2 units from a batch
  // of 3 pass singly but fail together.
  for (const BatchUse& use : batches) {
    RV_ASSIGN(auto batch, read_or_map(storage::get_batch(db, use.batch_id)));
    if (use.units > batch.qty_units) {
      return std::unexpected(validation_error(fmt::format(
          "{} batch {}: only {} on the shelf", use.first_name, batch.batch_no, batch.qty_units)));
    }
  }

  // With either code missing there is nothing to compare, and the note counts as in-state.
  const bool inter_by_state = !shop_state.empty() && !quote.supplier.state_code.empty() &&
                              shop_state != quote.supplier.state_code;
  quote.supply = bills_supply.value_or(inter_by_state ? domain::Supply::Inter : domain::Supply::Intra);
  for (std::size_t i : shelf_lines) {
    storage::PurchaseReturnLine& line = quote.lines[i];
    auto calc = shelf_line_calc(line.calc.taxable, line.gst_bp, quote.supply);
    if (!calc) return std::unexpected(domain_error_prefixed(calc.error()));
    line.calc = *calc;
  }

  std::vector<domain::LineCalc> calcs;
  calcs.reserve(quote.lines.size());
  for (const storage::PurchaseReturnLine& line : quote.lines) calcs.push_back(line.calc);
  auto totals = domain::sum_bill_totals(calcs, false);
  if (!totals) return std::unexpected(domain_error_prefixed(totals.error()));
  quote.totals = *totals;
  return quote;
}

AppResult<std::vector<storage::ReturnableLine>> find_returnable_lines(AppState& app, const Actor&,
                                                             const ReturnableLinesArgs& in) {
  // Counted in code points rather than bytes, and before the lock is taken.
  if (domain::count_code_points(in.q) > kMaxSearchChars) {
    return std::unexpected(validation_error("Search text is too long"));
  }
  const storage::ReturnableLinesFilter filter{in.supplier_id, domain::trim_unicode(in.q), in.expiring_by,
                                              kMaxReturnableRows};
  RV_ASSIGN(DbGuard db, lock_db(app));
  // Kept as a plain result, failed or not, so the lock is given back before an error is mapped and
  // returned.
  auto rows = storage::query_returnable_lines(*db, filter);
  unlock_db(std::move(db));
  return read_or_map(std::move(rows));
}

AppResult<PurchaseReturnQuoteView> quote_purchase_return(AppState& app, const Actor&,
                                                         const PReturnArgs& in) {
  RV_ASSIGN(ShopSettings settings, load_settings(app));
  RV_ASSIGN(DbGuard db, lock_db(app));
  auto quote = price_purchase_return(*db, settings.state_code, in.input);
  unlock_db(std::move(db));
  if (!quote) return std::unexpected(std::move(quote).error());
  return PurchaseReturnQuoteView{quote->supply, std::move(quote->lines), quote->totals};
}

}  // namespace rv::app
