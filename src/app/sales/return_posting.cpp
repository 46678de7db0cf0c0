/*
 * Posts a sale return and prepares one for printing. post_return checks the input, has
 * build_return_quote work out the amounts under the lock, and passes the result to
 * insert_sale_return, which writes it all in one transaction and answers an id that is then read
 * back. return_print works from the stored return, so its figures are not calculated again. Both
 * hold the lock through a lambda whose result is kept until unlock_db has run.
 */
#include "app/sales/return_posting.hpp"
#include "app/sales/return_quote_wire.hpp"

#include <fmt/format.h>

#include "app/customers/khata_ledger.hpp"
#include "app/base/mapped.hpp"
#include "app/base/text_input.hpp"
#include "app/base/transaction.hpp"
#include "app/sales/sale_return_wire.hpp"
#include "app/wire/result_fields.hpp"
#include "domain/dates.hpp"
#include "domain/try.hpp"
#include "domain/words.hpp"
#include "storage/counters.hpp"
#include "storage/medicines/stock_ledger.hpp"
#include "storage/rows.hpp"
#include "storage/sales/sale_return_store.hpp"
#include "storage/sales/sale_store.hpp"
#include "storage/users/user_store.hpp"

namespace rv::app {
// Trusts its input: the posting and the quote must have been checked, and posting.bill must point
// to a live sale for the whole call.
AppResult<storage::RowId> insert_sale_return(storage::Db& db, const Actor& actor, const ReturnPosting& posting,
                                             const ReturnQuote& quote) {
  const storage::Sale& bill = *posting.bill;
  AuditNote note(actor.user_id, "sales.return", storage::AuditEntity{std::string(storage::kSalesTable), bill.id});
  return in_transaction(db, std::move(note), [&](storage::Db& tx, AuditNote& audit) -> storage::StorageResult<storage::RowId> {
    // The number is drawn inside the transaction, so a failed posting gives it back and leaves no
    // gap. The counter's key holds the financial year, which gives each year its own sequence.
    RV_ASSIGN(std::uint32_t seq, storage::next_counter(tx, fmt::format("return:{}", posting.fy)));
    // The added R keeps return numbers apart from bill numbers: a prefix of "AB" becomes "ABR".
    const std::string return_no = domain::format_doc_number(posting.invoice_prefix + "R", posting.fy, seq);
    const storage::RowId id = storage::new_row_id();
    RV_TRY(storage::insert_sale_return_row(
        tx, actor.identity, id,
        {posting.request_id, return_no, posting.fy, posting.return_date, bill.id, quote.credit_note, posting.reason,
         quote.totals, quote.to_khata, quote.refunded, posting.refund_mode}));
    for (const auto& line : quote.lines) {
      RV_TRY(storage::insert_sale_return_line(tx, actor.identity, id, line));
      // Raises the returned units on the bill line, which the next quote subtracts to find what
      // may still come back.
      RV_TRY(storage::add_returned_units(tx, actor.identity, bill.id, line.line, line.units));
    }
    // Damaged or opened goods come back on the bill only; the shelf gets what is restocked.
    for (const auto& line : quote.lines) {
      if (!line.restock) continue;
      RV_TRY(storage::apply_stock_move(tx, actor.identity, line.batch_id,
                                       {"", line.units, storage::StockReference{"sale_returns", id.text()},
                                        storage::StockMoveKind::SaleReturn}));
    }
    // The customer test also guards the dereference below.
    if (quote.to_khata > 0 && bill.party.customer_id) {
      RV_TRY(append_khata_entry(tx, actor,
                                khata_return_entry(*bill.party.customer_id, posting.return_date, quote.to_khata, id)));
    }
    // The detail is filled in here because the return number does not exist until the transaction
    // has drawn it.
    audit.detail = {{"bill_no", bill.bill_no},      {"credit_note", quote.credit_note}, {"reason", posting.reason},
                    {"refunded", quote.refunded},   {"return_no", return_no},         {"to_khata", quote.to_khata},
                    {"total", quote.totals.total}};
    return id;
  });
}

AppResult<storage::SaleReturn> post_return(AppState& app, const Actor& actor, const ReturnArgs& args) {
  const ReturnInput& input = args.input;
  RV_ASSIGN(ShopSettings settings, load_settings(app));
  // The clock is read once, so the return date and the financial-year label agree even when
  // midnight passes during the call.
  const domain::Date today_date = domain::ist_date_from_ms(domain::now_ms());
  const std::string today = domain::format_date(today_date);
  RV_ASSIGN(DbGuard db, lock_db(app));
  auto posted = [&]() -> AppResult<storage::SaleReturn> {
    // This comes before any check on the input, so a repeated request gets its first return back
    // even if the bill could no longer take another one.
    RV_ASSIGN(auto earlier, read_or_map(storage::find_return_by_request(*db, input.request_id)));
    if (earlier) return read_or_map(storage::get_sale_return(*db, *earlier));

    RV_ASSIGN(std::string reason, clean_text_input(input.reason, 200, "Reason"));
    if (reason.empty()) return std::unexpected(validation_error("Say why the medicines came back"));
    // Quoting again under the lock means the units and khata balance behind these amounts cannot
    // change through it before the insert.
    RV_ASSIGN(ReturnQuote quote, build_return_quote(*db, input, today));
    if (quote.lines.empty()) return std::unexpected(validation_error("Choose what is coming back"));
    // Guards the amount the user saw. If the screen showed 12000 paise and another return made it
    // 11950, nothing is saved. Without an expected total the check is skipped.
    if (input.expected_total && *input.expected_total != quote.totals.total) {
      return std::unexpected(validation_error("The return changed while saving. Check the amount and save again."));
    }
    if (input.refund_mode == domain::PaymentMode::Credit) {
      return std::unexpected(validation_error("Hand the money back as cash, UPI or card"));
    }
    std::optional<domain::PaymentMode> mode;
    // The mode stays empty when the khata takes the whole amount; otherwise a missing choice
    // counts as cash.
    if (quote.refunded > 0) mode = input.refund_mode.value_or(domain::PaymentMode::Cash);
    RV_ASSIGN(storage::Sale bill, read_or_map(storage::get_sale(*db, input.sale_id)));

    // The posting keeps a pointer to the local bill, so it must not outlive this lambda.
    const ReturnPosting posting{domain::financial_year_label(today_date), settings.invoice_prefix, input.request_id,
                                today, reason, mode, &bill};
    RV_ASSIGN(storage::RowId id, insert_sale_return(*db, actor, posting, quote));
    return read_or_map(storage::get_sale_return(*db, id));
  }();
  unlock_db(std::move(db));
  return posted;
}

AppResult<ReturnPrint> return_print(AppState& app, const Actor& actor, const ReturnPrintArgs& args) {
  RV_ASSIGN(ShopSettings settings, load_settings(app));
  RV_ASSIGN(DbGuard db, lock_db(app));
  auto printed = [&]() -> AppResult<ReturnPrint> {
    ReturnPrint p;
    RV_ASSIGN(p.ret, read_or_map(storage::get_sale_return(*db, args.id)));
    RV_ASSIGN(storage::Sale bill, read_or_map(storage::get_sale(*db, p.ret.sale_id)));
    RV_ASSIGN(storage::User user, read_or_map(storage::get_user(*db, actor.user_id)));
    // The callback writes nothing: the transaction exists for its audit entry. It comes after the
    // three reads, so a missing return, bill or user leaves no entry, and a failed entry yields no
    // print.
    RV_TRY(in_transaction(*db,
                          AuditNote(actor.user_id, "sales.return_print",
                                    storage::AuditEntity{std::string(storage::kSalesTable), bill.id},
                                    {{"return_no", p.ret.return_no}}),
                          [](storage::Db&) -> storage::StorageResult<void> { return {}; }));
    // The title follows the flag stored with the return, so a reprint in a later month keeps it.
    p.title = std::string(return_document_title(p.ret.credit_note));
    p.party = std::move(bill.party);
    p.shop = std::move(settings);
    p.amount_words = domain::amount_in_words(p.ret.totals.total);
    p.printed_by = std::move(user.display_name);
    return p;
  }();
  unlock_db(std::move(db));
  return printed;
}


}  // namespace rv::app

namespace rv::app::wire {
// A print request carries just the return's id; everything else is looked up by return_print.
template <>
const RecordSpec<ReturnPrintArgs>& WireRecord<ReturnPrintArgs>::layout() {
  static const RecordSpec<ReturnPrintArgs> s{"ReturnPrintArgs",
                                             {field<Id>("id", Presence::Required, &ReturnPrintArgs::id)}};
  return s;
}
}  // namespace rv::app::wire
