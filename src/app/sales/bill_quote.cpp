/*
 * Prices and checks a bill in one pass: the party is cleaned and filled from saved records, its
 * state settles the supply, the supply feeds the price of each line, the lines are summed, and the
 * payments are weighed against that sum. The order matters, since each stage reads what earlier
 * ones left in the quote. Stock picking works from an in-memory tally of units taken by earlier
 * lines, which lasts for one call.
 */
#include "app/sales/bill_quote.hpp"
#include "app/sales/bill_quote_wire.hpp"

#include <map>

#include <fmt/format.h>

#include "app/auth/access.hpp"
#include "app/base/mapped.hpp"
#include "app/base/read_connection.hpp"
#include "app/base/text_input.hpp"
#include "app/sales/sale_wire.hpp"
#include "app/settings/shop_settings_checks.hpp"
#include "app/wire/result_fields.hpp"
#include "app/wire/wire_enums.hpp"
#include "domain/bill_rules.hpp"
#include "domain/checks.hpp"
#include "domain/dates.hpp"
#include "domain/try.hpp"
#include "domain/unicode.hpp"
#include "storage/customers/customer_store.hpp"
#include "storage/medicines/medicine_store.hpp"
#include "storage/medicines/stock_ledger.hpp"
#include "storage/sales/prescriber_store.hpp"

namespace rv::app {
namespace {

using storage::Customer;
using storage::load_customer;

// Counted in code points, not bytes, so a reference in a non-Latin script gets the same length.
constexpr std::size_t kMaxPaymentReference = 60;

AppResult<storage::BillParty> clean_party(const storage::BillParty& typed) {
  // Starts blank and is filled field by field, so a new BillParty field has to be added here too
  // or its typed value is dropped.
  storage::BillParty p;
  p.customer_id = typed.customer_id;
  p.prescriber_id = typed.prescriber_id;
  RV_ASSIGN(p.customer_name, clean_text_input(typed.customer_name, 120, "Customer name"));
  auto phone = domain::normalize_phone(typed.customer_phone);
  if (!phone) return std::unexpected(domain_error_prefixed(phone.error()));
  p.customer_phone = std::move(*phone);
  RV_ASSIGN(p.customer_address, clean_text_input(typed.customer_address, 300, "Address"));
  // Only tidied here. Validity is checked in build_bill_quote, after a saved customer's GSTIN may
  // have replaced this one.
  p.customer_gstin = tidy_gstin(typed.customer_gstin);
  p.customer_state = std::string(domain::trim_unicode(typed.customer_state));
  RV_ASSIGN(p.patient_name, clean_text_input(typed.patient_name, 120, "Patient name"));
  RV_ASSIGN(p.patient_address, clean_text_input(typed.patient_address, 300, "Patient address"));
  RV_ASSIGN(p.prescriber_name, clean_text_input(typed.prescriber_name, 120, "Doctor's name"));
  RV_ASSIGN(p.prescriber_reg, clean_text_input(typed.prescriber_reg, 40, "Doctor's registration no."));
  RV_ASSIGN(p.rx_note, clean_text_input(typed.rx_note, 300, "Prescription note"));
  return p;
}

bool blank(std::string_view text) { return domain::trim_unicode(text).empty(); }

// One batch's share of a line.
struct Take {
  // Points into the batch list given to pick_batches, so a Take must not outlive that vector.
  const storage::Batch* batch = nullptr;
  std::int64_t units = 0;
};

// Batch id to the units earlier lines of this bill already take from it.
using TakenUnits = std::map<storage::RowId, std::int64_t>;

std::int64_t units_left(const storage::Batch& batch, const TakenUnits& taken) {
  auto it = taken.find(batch.id);
  // A batch missing from the tally counts as untouched; one holding 10 with 6 taken has 4 left.
  return batch.qty_units - (it == taken.end() ? 0 : it->second);
}

// The takes of one line, or the sentence of its problem.
std::expected<std::vector<Take>, std::string> pick_batches(const storage::Medicine& medicine,
                                                           const std::vector<storage::Batch>& batches,
                                                           const BillLineInput& line,
                                                           const TakenUnits& taken,
                                                           std::string_view today) {
  auto qty = [&](std::int64_t units) {
    return domain::quantity_text(units, medicine.pack_size, medicine.pack_unit, medicine.loose_unit);
  };
  // A chosen batch has to cover the whole line alone; it is not topped up from other batches.
  if (line.batch_id) {
    const storage::Batch* chosen = nullptr;
    for (const auto& b : batches) {
      if (b.id == *line.batch_id) chosen = &b;
    }
    // The list holds this medicine's batches, so an id belonging to another medicine ends here
    // too, with the same message as a batch that is used up.
    if (chosen == nullptr) {
      return std::unexpected(fmt::format("The chosen batch of {} has no stock left", medicine.name));
    }
    // Both dates are year-first text, so comparing the strings compares the dates. A batch that
    // expires today still passes.
    if (chosen->expiry < today) {
      std::string hint;
      for (const auto& b : batches) {
        // Suggests the first batch in list order that is in date and still has units after the
        // earlier lines. With none, the hint stays empty and the message ends at the expiry.
        if (b.expiry >= today && units_left(b, taken) > 0) {
          hint = fmt::format(" — use batch {} (exp {})", b.batch_no, domain::format_expiry_mm_yy(b.expiry));
          break;
        }
      }
      return std::unexpected(fmt::format("Batch {} of {} expired {}{}", chosen->batch_no, medicine.name,
                                         domain::format_expiry_mm_yy(chosen->expiry), hint));
    }
    const std::int64_t left = units_left(*chosen, taken);
    if (line.units > left) {
      return std::unexpected(fmt::format("Only {} of {} left in batch {}", qty(left < 0 ? 0 : left),
                                         medicine.name, chosen->batch_no));
    }
    return std::vector<Take>{{chosen, line.units}};
  }

  std::vector<Take> takes;
  std::int64_t needed = line.units;
  // Takes as much as it can from each batch in list order: 15 units from batches of 10, 3 and 10
  // become takes of 10, 3 and 2.
  for (const auto& b : batches) {
    if (needed == 0) break;
    if (b.expiry < today) continue;
    const std::int64_t left = units_left(b, taken);
    if (left <= 0) continue;
    const std::int64_t take = left < needed ? left : needed;
    takes.push_back({&b, take});
    needed -= take;
  }
  if (needed == 0) return takes;
  std::int64_t expired = 0;
  for (const auto& b : batches) {
    // Uses the full shelf quantity without the tally, because expired batches are refused on both
    // paths and so are not in it.
    if (b.expiry < today) expired += b.qty_units;
  }
  const std::string suffix = expired > 0 ? fmt::format(" ({} more on the shelf are expired)", qty(expired)) : "";
  // An untouched need means no batch could give anything. Otherwise the difference is what could
  // be had: 10 asked with 2 still needed reports 8. The partial takes are dropped either way.
  if (needed == line.units) return std::unexpected(fmt::format("{} is out of stock{}", medicine.name, suffix));
  return std::unexpected(fmt::format("Only {} of {} in stock{}", qty(line.units - needed), medicine.name, suffix));
}

storage::SaleLine sale_line_of(const storage::Medicine& m, const storage::Batch& b, std::int64_t units,
                               domain::BasisPoints discount_bp, const domain::LineCalc& calc) {
  // Prices come from the batch but the GST rate from the medicine, so a line split over two
  // batches can carry two sale prices under one tax rate.
  storage::SaleLine l;
  l.medicine_id = m.id;
  l.batch_id = b.id;
  l.name = m.name;
  l.manufacturer = m.manufacturer;
  l.hsn = m.hsn;
  l.schedule = m.schedule;
  l.pack_size = m.pack_size;
  l.pack_unit = m.pack_unit;
  l.loose_unit = m.loose_unit;
  l.batch_no = b.batch_no;
  l.expiry = b.expiry;
  l.units = units;
  l.mrp = b.mrp;
  l.rate = b.sale;
  l.cost = b.cost;
  l.discount_bp = discount_bp;
  l.gst_bp = m.gst_rate_bp;
  l.calc = calc;
  return l;
}

AppError amount_too_large() { return domain_error_bare(domain::amount_too_large_error()); }

}  // namespace

AppResult<BillQuote> build_bill_quote(const Actor& actor, storage::Db& db, const BillInput& input,
                                      const ShopSettings& settings, std::string_view today) {
  if (input.lines.size() > kMaxBillLines) {
    return std::unexpected(validation_error(fmt::format("A bill can have at most {} lines", kMaxBillLines)));
  }
  BillQuote q;
  q.today = std::string(today);
  // Runs before the saved customer is loaded, so an overlong typed name fails the quote even when
  // the saved name would replace it.
  RV_ASSIGN(q.party, clean_party(input.party));
  storage::BillParty& party = q.party;

  if (party.customer_id) {
    // The saved record replaces all five typed fields, even with blanks, so a leftover typed state
    // can't decide the tax.
    RV_ASSIGN(Customer customer, read_or_map(load_customer(db, *party.customer_id)));
    party.customer_name = customer.name;
    party.customer_phone = customer.phone;
    party.customer_address = customer.address;
    party.customer_gstin = customer.gstin;
    party.customer_state = customer.state_code;
    q.customer_balance = customer.balance;
    // A limit of 0 means no limit: the field stays empty and the khata check at the end is
    // skipped.
    if (customer.credit_limit > 0) q.credit_limit = customer.credit_limit;
  }
  if (!blank(party.customer_gstin)) {
    if (!is_valid_gstin(party.customer_gstin)) {
      return std::unexpected(validation_error("Customer's GSTIN doesn't look right"));
    }
    // A GSTIN opens with its two-digit state code, so "32ABCDE1234F1Z5" gives "32". This has to
    // come before the supply is chosen below, and it leaves a state that is already filled in
    // alone.
    if (blank(party.customer_state)) party.customer_state = party.customer_gstin.substr(0, 2);
  }
  if (party.prescriber_id) {
    RV_ASSIGN(storage::Prescriber prescriber, read_or_map(storage::get_prescriber(db, *party.prescriber_id)));
    party.prescriber_name = prescriber.name;
    party.prescriber_reg = prescriber.reg_no;
  }

  if (settings.gst_mode == GstMode::Regular) {
    // A blank state counts as the shop's own. For a shop in "32", a customer in "29" gives Inter,
    // while "32" or blank gives Intra.
    const bool other_state = !blank(party.customer_state) && party.customer_state != settings.state_code;
    q.supply = other_state ? domain::Supply::Inter : domain::Supply::Intra;
  } else {
    q.supply = domain::Supply::NoTax;
  }

  auto block = [&](std::string message, std::optional<std::uint32_t> line = std::nullopt) {
    q.problems.push_back({std::move(message), line, ProblemLevel::Block});
  };

  TakenUnits taken;
  domain::Schedule highest = domain::Schedule::None;
  for (std::uint32_t i = 0; i < input.lines.size(); ++i) {
    const BillLineInput& in = input.lines[i];
    // Each failed check moves on to the next line, so a line reports one problem at most and a
    // refused line takes no stock.
    if (in.units < 1) {
      block("Quantity must be more than 0", i);
      continue;
    }
    if (in.units > kMaxLineUnits) {
      // Ties the constant to the figure spelled out in the message: changing the limit stops the
      // build until the text is changed as well.
      static_assert(kMaxLineUnits == 1'000'000);
      block("Quantity can't be more than 1,000,000 units", i);
      continue;
    }
    // Basis points, so 10000 is exactly 100% and is allowed; it prices the line at 0.
    if (in.discount_bp > 10000) {
      block("Discount can't be more than 100%", i);
      continue;
    }
    RV_ASSIGN(storage::Medicine medicine, read_or_map(storage::get_medicine(db, in.medicine_id, today)));
    if (!medicine.active) {
      block(fmt::format("{} is switched off in the medicine list", medicine.name), i);
      continue;
    }
    // The pack size test keeps the remainder from dividing by zero. With strips of 10, 25 units
    // leave 5 over and are refused, while 20 pass.
    if (!medicine.sell_loose && medicine.pack_size > 0 && in.units % medicine.pack_size != 0) {
      block(fmt::format("{} is sold in whole {}s of {} — loose selling is off for it", medicine.name,
                        medicine.pack_unit, medicine.pack_size),
            i);
      continue;
    }
    RV_ASSIGN(std::vector<storage::Batch> batches,
              read_or_map(storage::list_medicine_batches(db, in.medicine_id, false)));
    auto takes = pick_batches(medicine, batches, in, taken, today);
    if (!takes) {
      block(std::move(takes).error(), i);
      continue;
    }
    for (const Take& take : *takes) {
      // Updated only once the whole line could be filled, so a line that fails leaves its stock to
      // the later ones.
      taken[take.batch->id] += take.units;
      auto calc = domain::price_sale_line(take.batch->sale, take.units, medicine.pack_size, in.discount_bp,
                                          medicine.gst_rate_bp, q.supply);
      if (!calc) return std::unexpected(domain_error_prefixed(calc.error()));
      // Only lines that were priced count, so a refused line doesn't ask for a prescription. The
      // comparison relies on the enumerators being declared in rising order of strictness.
      if (medicine.schedule > highest) highest = medicine.schedule;
      q.lines.push_back({sale_line_of(medicine, *take.batch, take.units, in.discount_bp, *calc), i, medicine.rack});
    }
  }

  // The customer's name and address each stand in for the patient's when those are blank.
  domain::ScheduleCheck check{highest, !blank(party.prescriber_name),
                              !blank(party.patient_name) || !blank(party.customer_name),
                              !blank(party.patient_address) || !blank(party.customer_address)};
  if (auto problem = domain::schedule_problem(check, settings.schedule_policy == SchedulePolicy::Block,
                                              actor_has_permission(actor, Permission::ScheduleOverride))) {
    const bool warn = problem->verdict == domain::ScheduleVerdict::Warn;
    q.problems.push_back({std::move(problem->message), std::nullopt, warn ? ProblemLevel::Warn : ProblemLevel::Block});
    // A reason is asked for only when the rule can be passed with a warning; a blocking problem
    // leaves this false.
    q.needs_schedule_reason = warn;
  }

  std::vector<domain::LineCalc> calcs;
  calcs.reserve(q.lines.size());
  for (const auto& l : q.lines) calcs.push_back(l.line.calc);
  auto totals = domain::sum_bill_totals(calcs, settings.round_off);
  if (!totals) return std::unexpected(domain_error_bare(totals.error()));
  q.totals = *totals;

  for (const SalePayment& payment : input.payments) {
    if (payment.amount <= 0) {
      block("A payment amount must be more than 0");
      continue;
    }
    // Larger than anyone hands over at a counter; refused so that no sum of payments can
    // wrap and show nothing due.
    if (payment.amount > domain::kMaxEnteredAmount) {
      block("A payment amount is too large");
      continue;
    }
    // There is no continue here: the long reference is reported, but its amount still counts
    // towards the payments.
    if (domain::count_code_points(payment.reference) > kMaxPaymentReference) block("Payment reference is too long");
    // Credit goes to its own sum and every other mode to paid, so that only credit is held against
    // the khata limit.
    domain::Paise& sum = payment.mode == domain::PaymentMode::Credit ? q.credit : q.paid;
    auto added = domain::add_paise(sum, payment.amount);
    if (!added) return std::unexpected(amount_too_large());
    sum = *added;
  }

  auto received = domain::add_paise(q.paid, q.credit);
  if (!received) return std::unexpected(amount_too_large());
  auto due = domain::subtract_paise(q.totals.grand_total, *received);
  if (!due) return std::unexpected(amount_too_large());
  q.due = *due;
  if (q.due < 0) block(fmt::format("Payments are ₹{} more than the bill", domain::format_money(-q.due)));

  if (!party.customer_id) {
    if (q.credit > 0) block("Choose a saved customer to put the bill on khata");
  } else if (q.credit > 0 && q.credit_limit &&
             domain::Int128{*q.customer_balance} + q.credit > domain::Int128{*q.credit_limit}) {
    block(fmt::format("Khata limit is ₹{}; this customer already owes ₹{}", domain::format_money(*q.credit_limit),
                      domain::format_money(*q.customer_balance)));
  }

  q.title = std::string(domain::bill_title(q.supply));
  q.missing_settings = missing_shop_details(settings);
  return q;
}

void hide_quote_costs(const Actor& actor, BillQuote& quote) {
  if (actor_has_permission(actor, Permission::CostView)) return;
  // Clears the cost in the finished quote. build_bill_quote itself leaves costs in, so another
  // caller that shows the quote has to call this too.
  for (auto& l : quote.lines) l.line.cost.reset();
}

AppResult<BillQuote> quote_bill(AppState& app, const Actor& actor, const BillArgs& args) {
  RV_ASSIGN(ShopSettings settings, load_settings(app));
  const std::string today = domain::today_text();
  RV_ASSIGN(ReadGuard db, read_db(app));
  // Kept as a result rather than unwrapped, so that end_read also runs when the quote fails.
  auto quote = build_bill_quote(actor, *db, args.input, settings, today);
  end_read(std::move(db));
  if (quote) hide_quote_costs(actor, *quote);
  return quote;
}


}  // namespace rv::app

namespace rv::app::wire {

template <>
const RecordSpec<BillArgs>& WireRecord<BillArgs>::layout() {
  static const RecordSpec<BillArgs> s{"BillArgs", {field<Rec<BillInput>>("input", Presence::Required, &BillArgs::input)}};
  return s;
}

}  // namespace rv::app::wire
