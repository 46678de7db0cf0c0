#pragma once
// The wire forms of debit notes: the readers of the note as entered, of the list's query and
// of the commands' arguments, and the writers of the quote, the returnable bill lines, one note
// and a page of notes.
#include <string>

#include "app/purchases/debit_note_credit.hpp"
#include "app/purchases/purchase_return.hpp"
#include "app/purchases/purchase_return_pricing.hpp"
#include "app/purchases/purchase_return_records.hpp"
#include "app/wire/reader.hpp"

// Beside the stored records, so the wire writer finds them.
namespace rv::storage {

// rows, total, amount.
void serialize_purchase_return_page(std::string& out, const PurchaseReturnPage& page);
inline void write_value(std::string& out, const PurchaseReturnPage& page) {
  serialize_purchase_return_page(out, page);
}

}  // namespace rv::storage

namespace rv::app {

// supply, lines (name, batch_no, expiry, units, calc), totals.
void serialize_purchase_return_quote(std::string& out, const PurchaseReturnQuoteView& quote);
inline void write_value(std::string& out, const PurchaseReturnQuoteView& quote) {
  serialize_purchase_return_quote(out, quote);
}
// ret, lines, supplier, shop.
void serialize_purchase_return_detail(std::string& out, const PurchaseReturnDetail& detail);
inline void write_value(std::string& out, const PurchaseReturnDetail& detail) {
  serialize_purchase_return_detail(out, detail);
}
}  // namespace rv::app

namespace rv::app::wire {
// id, created_at, by_name, dn_no, return_date, supplier_id, supplier_name, supplier_gstin,
// supplier_state, supply, reason, totals, note, items.
template <>
const RecordSpec<storage::PurchaseReturn>& WireRecord<storage::PurchaseReturn>::layout();
// request_id, supplier_id, reason, lines required; note may be left out.
template <>
const RecordSpec<PReturnInput>& WireRecord<PReturnInput>::layout();
// supplier_id, purchase_id, from, to, limit, offset: every key may be left out.
template <>
const RecordSpec<storage::PReturnQuery>& WireRecord<storage::PReturnQuery>::layout();
template <>
const RecordSpec<storage::ReturnableLine>& WireRecord<storage::ReturnableLine>::layout();
template <>
const RecordSpec<PReturnArgs>& WireRecord<PReturnArgs>::layout();
template <>
const RecordSpec<ReturnableLinesArgs>& WireRecord<ReturnableLinesArgs>::layout();
template <>
const RecordSpec<ListPurchaseReturnsArgs>& WireRecord<ListPurchaseReturnsArgs>::layout();
template <>
const RecordSpec<PurchaseReturnIdArgs>& WireRecord<PurchaseReturnIdArgs>::layout();
template <>
const RecordSpec<ReturnCreditArgs>& WireRecord<ReturnCreditArgs>::layout();
}  // namespace rv::app::wire
