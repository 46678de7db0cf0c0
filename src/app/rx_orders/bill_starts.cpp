/*
 * Turns medicines already recorded elsewhere, on a prescription order or on a past sale, into the
 * opening lines of a counter bill. Both entry points walk their stored lines in order and pass
 * them to offer_medicine, which sorts them into one Offer of lines to bill and names left off. The
 * Offer is then moved into the result. All reads of one call happen under a single hold of the
 * database lock and use one date text, so the lines agree with each other.
 */
#include "app/rx_orders/bill_starts.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "app/base/locked_read.hpp"
#include "app/base/mapped.hpp"
#include "domain/dates.hpp"
#include "domain/try.hpp"
#include "storage/customers/customer_store.hpp"
#include "storage/medicines/medicine_store.hpp"
#include "storage/row_reads.hpp"
#include "storage/sales/sale_store.hpp"

namespace rv::app {
namespace {

// Order lines use EachTime, so two unsold lines of a medicine give its name twice. Sale lines use
// Once, because a sale may split one medicine over several batches.
enum class SkipNames : std::uint8_t { EachTime, Once };

struct Offer {
  std::vector<RepeatLine> lines;
  std::vector<std::string> skipped;
};

// One candidate: added to the medicine's line when it was offered already (one bill line per
// medicine), else offered when the medicine is active with stock in hand, else named.
storage::StorageResult<void> offer_medicine(storage::Db& db, Offer& offer, const storage::RowId& medicine_id,
                                            const std::string& name, std::int64_t units, std::string_view today,
                                            SkipNames names) {
  // Looked up by id before the store is read, so a medicine already offered just grows: 10 and
  // then 5 units become one line of 15.
  auto offered = std::ranges::find_if(offer.lines, [&](const RepeatLine& l) { return l.medicine.id == medicine_id; });
  if (offered != offer.lines.end()) {
    offered->units += units;
    return {};
  }
  RV_ASSIGN(storage::Medicine medicine, storage::get_medicine(db, medicine_id, today));
  // Stock is tested for being above zero, not against the units asked, so 150 units are offered
  // even with 20 in hand.
  if (medicine.active && medicine.stock_units > 0) {
    offer.lines.push_back({std::move(medicine), units});
  } else if (names == SkipNames::EachTime || std::ranges::find(offer.skipped, name) == offer.skipped.end()) {
    offer.skipped.push_back(name);
  }
  return {};
}

}  // namespace

AppResult<RxBillStart> rx_bill_start(AppState& app, const Actor&, const RxOrderIdArgs& in) {
  const std::string today = domain::today_text();
  RV_ASSIGN(DbGuard db, lock_db(app));
  RV_ASSIGN(RxOrder order, read_or_map(storage::load_rx_order(*db, in.id, today)));
  // Checked before the lines are read, so a closed order gets this refusal whatever its lines
  // hold.
  if (rx_order_closed(order.status)) return std::unexpected(validation_error("This order is closed"));
  RV_ASSIGN(std::vector<RxOrderLine> lines, read_or_map(storage::load_rx_lines(*db, in.id, today)));
  Offer offer;
  for (const RxOrderLine& line : lines) {
    RV_TRY(read_or_map(
        offer_medicine(*db, offer, line.medicine_id, line.name, line.units, today, SkipNames::EachTime)));
  }
  RxBillStart start{order.bill_request_id, {}, std::move(offer.lines), std::move(offer.skipped)};
  storage::BillParty& party = start.party;
  party.customer_id = order.customer_id;
  party.customer_name = order.customer_name;
  party.customer_phone = order.customer_phone;
  party.customer_address = order.address;
  // Without a saved customer, the GSTIN and state keep their defaults and the address is the
  // order's own, even when empty.
  if (order.customer_id) {
    RV_ASSIGN(storage::Customer customer, read_or_map(storage::load_customer(*db, *order.customer_id)));
    if (party.customer_address.empty()) party.customer_address = customer.address;
    party.customer_gstin = customer.gstin;
    party.customer_state = customer.state_code;
  }
  party.patient_name = order.patient_name;
  party.prescriber_name = order.prescriber_name;
  party.rx_note = fmt::format("Order {}", order.order_no);
  return start;
}

AppResult<std::optional<RepeatBill>> repeat_bill(AppState& app, const Actor&, const RepeatBillArgs& in) {
  const std::string today = domain::today_text();
  return read_locked(app, [&](storage::Db& db) -> storage::StorageResult<std::optional<RepeatBill>> {
    // No sale is a success holding an empty optional, which callers must tell apart from a failed
    // read.
    RV_ASSIGN(std::optional<storage::RowId> last, storage::find_last_posted_sale(db, in.customer_id));
    if (!last) return std::optional<RepeatBill>{};
    const storage::RowId sale_id = *last;
    RV_ASSIGN(storage::Sale sale, storage::get_sale(db, sale_id));
    RV_ASSIGN(std::vector<storage::SaleLine> sold, storage::list_sale_lines(db, sale_id));
    Offer offer;
    for (const storage::SaleLine& line : sold) {
      const std::int64_t kept = line.units - line.returned_units;
      // Passing over the line here keeps it out of both lists; offer_medicine would otherwise
      // offer zero units or name it as skipped.
      if (kept <= 0) continue;
      RV_TRY(offer_medicine(db, offer, line.medicine_id, line.name, kept, today, SkipNames::Once));
    }
    return std::optional<RepeatBill>{
        RepeatBill{sale.bill_no, sale.bill_date, std::move(offer.lines), std::move(offer.skipped)}};
  });
}

}  // namespace rv::app
