/*
 * Works out what a return is worth before anything is written. build_return_quote checks each
 * requested line through returned_line, adds up the prorated amounts, settles the total against
 * the bill and its earlier returns, and splits it between khata and refund. quote_return runs it
 * on a read connection for a preview, and post_return runs it again under the lock, so both follow
 * the same rules. Amounts are paise and the running sums go through checked arithmetic, so an
 * overflow becomes an error.
 */
#include "app/sales/return_quote.hpp"
#include "app/sales/return_quote_wire.hpp"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "app/customers/khata_ledger.hpp"
#include "app/base/mapped.hpp"
#include "app/base/read_connection.hpp"
#include "app/sales/whole_pack_returns.hpp"
#include "app/wire/result_fields.hpp"
#include "domain/bill_rules.hpp"
#include "domain/dates.hpp"
#include "domain/try.hpp"
#include "storage/sales/sale_return_store.hpp"
#include "storage/sales/sale_store.hpp"

namespace rv::app {
namespace {

// Year and month of a date text; a text too short to hold them has none, and two such texts
// count as the same month.
std::string_view month_of(std::string_view date) { return date.size() < 7 ? std::string_view{} : date.substr(0, 7); }

AppResult<storage::SaleReturnLine> returned_line(const storage::SaleLine& bill_line, const ReturnLineInput& in,
                                                 bool whole_packs) {
  const std::int64_t left = bill_line.units - bill_line.returned_units;
  if (in.units < 0 || in.units > left) {
    return std::unexpected(validation_error(fmt::format(
        "{}: only {} can come back", bill_line.name,
        domain::quantity_text(std::max<std::int64_t>(left, 0), bill_line.pack_size, bill_line.pack_unit,
                              bill_line.loose_unit))));
  }
  // All that is left may always come back, even a remainder an earlier loose return left.
  if (whole_packs && in.units % bill_line.pack_size != 0 && in.units != left) {
    const std::string unit = bill_line.pack_unit.empty() ? "pack" : bill_line.pack_unit;
    return std::unexpected(validation_error(fmt::format("{} is sold in whole {}s of {} — return whole {}s",
                                                        bill_line.name, unit, bill_line.pack_size, unit)));
  }
  // Proration gets the units already returned as well as those coming back now, because the share
  // depends on both.
  auto calc = domain::prorate_return_line(bill_line.calc, bill_line.units, bill_line.returned_units, in.units);
  if (!calc) return std::unexpected(domain_error_bare(calc.error()));
  return storage::SaleReturnLine{in.line,           bill_line.medicine_id, bill_line.batch_id, bill_line.name,
                                 bill_line.batch_no, in.units,              in.restock,         *calc};
}

}  // namespace

std::string_view return_document_title(bool credit_note) { return credit_note ? "Credit note" : "Sale return"; }

// Reads but never writes, so the caller chooses the connection and must keep it held for the whole
// call. The return date matters only for the credit-note decision.
AppResult<ReturnQuote> build_return_quote(storage::Db& db, const ReturnInput& input, std::string_view return_date) {
  RV_ASSIGN(storage::Sale bill, read_or_map(storage::get_sale(db, input.sale_id)));
  if (bill.status == domain::DocStatus::Cancelled) return std::unexpected(validation_error("This bill was cancelled"));
  RV_ASSIGN(auto bill_lines, read_or_map(storage::list_sale_lines(db, bill.id)));
  RV_ASSIGN(auto earlier, read_or_map(storage::list_bill_returns(db, bill.id)));
  RV_ASSIGN(const auto whole, read_or_map(whole_pack_lines(db, bill.id, bill_lines)));

  ReturnQuote q;
  std::set<std::uint32_t> seen;
  for (const auto& in : input.lines) {
    // Zero lines are dropped before the other checks, so a form may send every bill line. If all
    // are zero the quote has no lines and is no error here; post_return refuses it.
    if (in.units == 0) continue;
    // Each line is checked against the same remainder, so with 5 units left two entries of 4 would
    // both pass and bring back 8.
    if (!seen.insert(in.line).second) return std::unexpected(validation_error("A bill line is listed twice"));
    // The line is a zero-based index, so this must come before bill_lines is indexed with it.
    if (in.line >= bill_lines.size()) return std::unexpected(validation_error("That line is not on this bill"));
    // binary_search needs the whole-pack line numbers in ascending order.
    RV_ASSIGN(auto line, returned_line(bill_lines[in.line], in, std::binary_search(whole.begin(), whole.end(), in.line)));
    q.lines.push_back(std::move(line));
  }

  domain::Paise line_sum = 0;
  storage::ReturnTotals& t = q.totals;
  for (const auto& l : q.lines) {
    RV_ASSIGN(t.gross, checked(domain::add_paise(t.gross, l.calc.gross)));
    RV_ASSIGN(t.discount, checked(domain::add_paise(t.discount, l.calc.discount)));
    RV_ASSIGN(t.taxable, checked(domain::add_paise(t.taxable, l.calc.taxable)));
    RV_ASSIGN(t.cgst, checked(domain::add_paise(t.cgst, l.calc.cgst)));
    RV_ASSIGN(t.sgst, checked(domain::add_paise(t.sgst, l.calc.sgst)));
    RV_ASSIGN(t.igst, checked(domain::add_paise(t.igst, l.calc.igst)));
    RV_ASSIGN(line_sum, checked(domain::add_paise(line_sum, l.calc.total)));
  }

  // True when this return brings back the last open units of the bill. With lines of 10 and 5
  // units, of which 10 and 2 are already back, returning 3 of the second empties it. A quote
  // without lines never does.
  bool empties_bill = !q.lines.empty();
  for (std::size_t i = 0; i < bill_lines.size() && empties_bill; ++i) {
    std::int64_t now = 0;
    for (const auto& l : q.lines) {
      if (l.line == i) now = l.units;
    }
    empties_bill = bill_lines[i].returned_units + now == bill_lines[i].units;
  }

  domain::Paise earlier_total = 0;
  domain::Paise earlier_khata = 0;
  for (const auto& r : earlier) {
    RV_ASSIGN(earlier_total, checked(domain::add_paise(earlier_total, r.totals.total)));
    RV_ASSIGN(earlier_khata, checked(domain::add_paise(earlier_khata, r.to_khata)));
  }

  // The last return of a bill takes up the bill's own round-off, so its returns add up to it.
  if (empties_bill) {
    // For a bill of 10000 paise with 3340 already returned, the last return is worth 6660. If its
    // lines add up to 6663, the round-off below becomes -3.
    RV_ASSIGN(t.total, checked(domain::subtract_paise(bill.totals.grand_total, earlier_total)));
  } else {
    t.total = line_sum;
  }
  // Earlier returns may add up to more than the bill's total; the floor keeps this one from going
  // negative, and the clamp below needs an upper bound of at least 0.
  t.total = std::max<domain::Paise>(t.total, 0);
  RV_ASSIGN(t.round_off, checked(domain::subtract_paise(t.total, line_sum)));

  // What the bill left unpaid is settled first: money goes back only for what the khata can't absorb.
  if (bill.party.customer_id) {
    // Example: the bill left 5000 on credit, earlier returns settled 2000 and the customer now
    // owes 2500. Of a 4000 return, the smaller of 3000 and 2500 goes to the khata and 1500 is
    // refunded. A balance below zero takes nothing.
    RV_ASSIGN(domain::Paise balance, read_or_map(get_khata_balance(db, *bill.party.customer_id)));
    RV_ASSIGN(domain::Paise unsettled, checked(domain::subtract_paise(bill.credit, earlier_khata)));
    q.to_khata = std::clamp<domain::Paise>(std::min(balance, unsettled), 0, t.total);
  }
  q.refunded = t.total - q.to_khata;
  // A bill of 31 March returned on 1 April gives a credit note; one of 1 March returned on 31
  // March is a plain sale return.
  q.credit_note = month_of(bill.bill_date) != month_of(return_date);
  q.title = std::string(return_document_title(q.credit_note));
  return q;
}

AppResult<ReturnQuote> quote_return(AppState& app, const Actor&, const ReturnArgs& args) {
  const std::string today = domain::today_text();
  RV_ASSIGN(ReadGuard db, read_db(app));
  // The result is kept, not returned at once, so end_read also runs after a refusal. The quote
  // reserves nothing and may be out of date by the time of posting.
  auto quote = build_return_quote(*db, args.input, today);
  end_read(std::move(db));
  return quote;
}


}  // namespace rv::app

namespace rv::app::wire {
// The arguments nest the whole return input under one "input" field, and the quote and the posting
// take the same struct.
template <>
const RecordSpec<ReturnArgs>& WireRecord<ReturnArgs>::layout() {
  static const RecordSpec<ReturnArgs> s{"ReturnArgs",
                                        {field<Rec<ReturnInput>>("input", Presence::Required, &ReturnArgs::input)}};
  return s;
}
}  // namespace rv::app::wire
