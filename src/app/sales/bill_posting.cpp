/*
 * Turns a quoted bill into stored rows. post_bill does the outer work: it takes the lock, answers
 * a repeated request from the earlier bill, quotes the input afresh and runs the refusals.
 * bill_posting_of then flattens quote, input and settings into a BillPosting, and insert_bill
 * writes that in one transaction, calling link_rx_order_to_bill near its end. insert_bill repeats
 * none of post_bill's refusals, so a caller that goes to it directly must hand it a posting that
 * already balances.
 */
#include "app/sales/bill_posting.hpp"

#include <fmt/format.h>

#include "app/auth/access.hpp"
#include "app/customers/khata_ledger.hpp"
#include "app/base/transaction.hpp"
#include "app/rx_orders/rx_order_states.hpp"
#include "app/sales/sale_wire.hpp"
#include "app/wire/wire_enums.hpp"
#include "domain/dates.hpp"
#include "domain/text_field.hpp"
#include "app/base/mapped.hpp"
#include "domain/try.hpp"
#include "domain/unicode.hpp"
#include "storage/counters.hpp"
#include "storage/medicines/stock_ledger.hpp"
#include "storage/rows.hpp"
#include "storage/rx_orders/rx_order_store.hpp"
#include "storage/sales/held_bills.hpp"
#include "storage/sales/sale_store.hpp"

namespace rv::app {

BillPosting bill_posting_of(const BillQuote& quote, const BillInput& input, const ShopSettings& settings,
                            std::string bill_date, std::string fy, const std::string& schedule_reason) {
  BillPosting p;
  // The label is not worked out from bill_date here, so the two must agree; post_bill derives both
  // from one date.
  p.fy = std::move(fy);
  p.invoice_prefix = settings.invoice_prefix;
  p.pharmacist_name = settings.pharmacist_name;
  p.pharmacist_reg = settings.pharmacist_reg_no;
  p.request_id = input.request_id;
  p.bill_date = std::move(bill_date);
  p.party = quote.party;
  p.totals = quote.totals;
  p.supply = quote.supply;
  p.paid = quote.paid;
  p.credit = quote.credit;
  // A reason nobody asked for is dropped, because insert_bill reads a non-empty one as an override
  // in the audit entry.
  if (quote.needs_schedule_reason) p.schedule_reason = schedule_reason;
  p.lines = collect_sale_line_rows(quote.lines);
  p.payments = collect_sale_payment_rows(input.payments);
  return p;
}

std::vector<storage::SaleLine> collect_sale_line_rows(const std::vector<QuoteLine>& lines) {
  std::vector<storage::SaleLine> rows;
  rows.reserve(lines.size());
  for (const auto& l : lines) rows.push_back(l.line);
  return rows;
}

std::vector<storage::SalePayment> collect_sale_payment_rows(const std::vector<SalePayment>& payments) {
  std::vector<storage::SalePayment> rows;
  rows.reserve(payments.size());
  for (const auto& p : payments) rows.push_back({p.mode, p.amount, std::string(domain::trim_unicode(p.reference))});
  return rows;
}

storage::StorageResult<std::optional<storage::RowId>> link_rx_order_to_bill(storage::Db& db, const Actor& actor,
                                                                            const storage::RowId& request_id,
                                                                            const storage::RowId& sale_id) {
  RV_ASSIGN(std::optional<storage::RxOrderLink> order, storage::find_rx_by_bill_request(db, request_id));
  // Finding nothing to move is a success with an empty answer, so a bill without an order still
  // posts; only a storage error stops the posting.
  if (!order || rx_order_closed(order->status)) return std::optional<storage::RowId>{};
  RV_TRY(storage::mark_rx_delivered(db, actor.identity, order->id, domain::now_ms(), sale_id));
  return std::optional<storage::RowId>{order->id};
}

AppResult<storage::RowId> insert_bill(storage::Db& db, const Actor& actor, const BillPosting& posting) {
  // The note starts with actor and action only; its entity and detail are filled at the end of the
  // body, once the row id and bill number exist.
  AuditNote note(actor.user_id, "sales.create");
  return in_transaction(db, std::move(note), [&](storage::Db& tx, AuditNote& audit) -> storage::StorageResult<storage::RowId> {
    // Each financial year has a counter of its own, such as sale:2526, so numbering begins afresh
    // with a new label.
    RV_ASSIGN(std::uint32_t seq, storage::next_counter(tx, fmt::format("sale:{}", posting.fy)));
    const std::string bill_no = domain::format_doc_number(posting.invoice_prefix, posting.fy, seq);
    const storage::RowId id = storage::new_row_id();
    // The values fill NewSale by position, so their order must follow its members; several
    // neighbours are strings, and a swapped pair would still compile.
    storage::NewSale sale{posting.request_id, bill_no,       posting.fy,     posting.bill_date,
                          posting.party,      posting.supply, posting.totals, posting.paid,
                          posting.credit,     posting.pharmacist_name, posting.pharmacist_reg,
                          posting.schedule_reason};
    RV_TRY(storage::insert_sale(tx, actor.identity, id, sale));
    for (std::size_t i = 0; i < posting.lines.size(); ++i) {
      RV_TRY(storage::insert_sale_line(tx, actor.identity, id, static_cast<std::int64_t>(i), posting.lines[i]));
    }
    for (const auto& payment : posting.payments) {
      RV_TRY(storage::insert_sale_payment(tx, actor.identity, id, payment));
    }
    for (const auto& line : posting.lines) {
      // Units leave as a negative move: 15 units split over two batches as 10 and 5 give moves of
      // -10 and -5. A refusal here also undoes the rows written above.
      RV_TRY(storage::apply_stock_move(tx, actor.identity, line.batch_id,
                                       {"", -line.units, storage::StockReference{"sales", id.text()},
                                        storage::StockMoveKind::Sale}));
    }
    // The khata needs both an amount on credit and a saved customer, since the entry is booked
    // under the customer's id.
    if (posting.credit > 0 && posting.party.customer_id) {
      RV_TRY(append_khata_entry(tx, actor, khata_sale_entry(*posting.party.customer_id, posting.bill_date,
                                                            posting.credit, id)));
    }
    // The held bill goes with the posting; drafts are working state, deleted outright.
    RV_TRY(storage::delete_bill_draft(tx, posting.request_id));
    RV_TRY(link_rx_order_to_bill(tx, actor, posting.request_id, id));
    audit.entity = storage::AuditEntity{std::string(storage::kSalesTable), id};
    audit.detail = {{"bill_no", bill_no},
                    {"credit", posting.credit},
                    {"lines", posting.lines.size()},
                    {"schedule_override", !posting.schedule_reason.empty()},
                    {"total", posting.totals.grand_total}};
    return id;
  });
}

AppResult<SaleDetail> post_bill(AppState& app, const Actor& actor, const BillArgs& args) {
  const BillInput& input = args.input;
  RV_ASSIGN(ShopSettings settings, load_settings(app));
  // One reading of the clock gives both the bill date and the financial year, so a save around
  // midnight cannot mix two days.
  const domain::Date today_date = domain::ist_date_from_ms(domain::now_ms());
  const std::string today = domain::format_date(today_date);
  RV_ASSIGN(DbGuard db, lock_db(app));
  // The lambda gathers every return below, refusals included, so that all of them pass through the
  // single unlock_db at the end.
  auto posted = [&]() -> AppResult<SaleDetail> {
    // Looked up before the quote, so a repeat is answered without comparing its lines or payments:
    // one sent with 20 tablets for a request that posted 10 gets the bill of 10.
    RV_ASSIGN(const std::optional<storage::RowId> earlier,
              read_or_map(storage::find_sale_by_request(*db, input.request_id)));
    if (earlier) {
      // A repeated save answers the bill it made; a cancelled bill is no answer to a save.
      RV_ASSIGN(const storage::Sale bill, read_or_map(storage::get_sale(*db, *earlier)));
      if (bill.status == domain::DocStatus::Cancelled) {
        return std::unexpected(validation_error("This bill was cancelled. Start a new bill."));
      }
      return load_sale_detail(*db, actor, *earlier, today);
    }

    // Quoting under the same hold of the lock that insert_bill writes under keeps price and stock
    // from changing in between.
    RV_ASSIGN(BillQuote quote, build_bill_quote(actor, *db, input, settings, today));
    if (!quote.missing_settings.empty()) {
      std::string labels;
      for (const auto& label : quote.missing_settings) labels += (labels.empty() ? "" : ", ") + label;
      return std::unexpected(
          validation_error(fmt::format("Fill these in Settings → Shop before the first bill: {}", labels)));
    }
    for (const auto& problem : quote.problems) {
      if (problem.level == ProblemLevel::Block) return std::unexpected(validation_error(problem.message));
    }
    if (quote.lines.empty()) return std::unexpected(validation_error("Add at least one medicine"));
    // The length is checked even when no reason is needed, so an overlong one is refused on any
    // bill.
    auto reason = domain::clean_text_field(input.schedule_reason, 200, "Reason");
    if (!reason) return std::unexpected(domain_error_bare(reason.error()));
    if (quote.needs_schedule_reason && reason->empty()) {
      return std::unexpected(
          validation_error("Give a reason for selling a scheduled medicine without the prescription details"));
    }
    if (quote.due != 0) {
      return std::unexpected(validation_error(
          fmt::format("₹{} is still to be collected — add a payment", domain::format_money(quote.due))));
    }
    // Compared in paise with no tolerance: 10049 expected against 10050 quoted is refused.
    if (input.expected_total && *input.expected_total != quote.totals.grand_total) {
      return std::unexpected(
          validation_error("The bill changed while saving (price or stock). Check the total and save again."));
    }

    const BillPosting posting = bill_posting_of(quote, input, settings, today,
                                                 domain::financial_year_label(today_date), *reason);
    RV_ASSIGN(storage::RowId id, insert_bill(*db, actor, posting));
    return load_sale_detail(*db, actor, id, today);
  }();
  unlock_db(std::move(db));
  return posted;
}

}  // namespace rv::app
