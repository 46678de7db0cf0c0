#pragma once
// The wire forms of purchase bills: the readers of the bill as entered, of the list's query
// and of the commands' arguments, and the writers of the quote, the saved bill and the list.
#include <string>

#include "app/purchases/purchase.hpp"
#include "app/purchases/purchase_cancel.hpp"
#include "app/purchases/purchase_pricing.hpp"
#include "app/purchases/purchase_records.hpp"
#include "app/wire/reader.hpp"

namespace rv::app {

// supply, lines (name, pack_size, pack_label, units, gst_bp, calc, cost, sale, margin_bp,
// adds_to_batch, last_buy, warnings), totals, exact, warnings.
void serialize_purchase_quote(std::string& out, const PurchaseQuoteView& quote);
inline void write_value(std::string& out, const PurchaseQuoteView& quote) {
  serialize_purchase_quote(out, quote);
}
// purchase, lines, supplier, due, due_date, overdue, cancel_blocked, returns.
void serialize_purchase_detail(std::string& out, const PurchaseDetail& detail);
inline void write_value(std::string& out, const PurchaseDetail& detail) {
  serialize_purchase_detail(out, detail);
}

}  // namespace rv::app

namespace rv::app::wire {
// request_id, supplier_id, invoice_no, invoice_date, invoice_total, lines, note, paid, po_id.
template <>
const RecordSpec<PurchaseInput>& WireRecord<PurchaseInput>::layout();
// q, from, to, supplier_id, po_id, status, limit, offset: every key may be left out.
template <>
const RecordSpec<PurchaseQuery>& WireRecord<PurchaseQuery>::layout();
template <>
const RecordSpec<storage::PurchaseListRow>& WireRecord<storage::PurchaseListRow>::layout();
// rows, total, amount.
template <>
const RecordSpec<storage::PurchaseListPage>& WireRecord<storage::PurchaseListPage>::layout();
template <>
const RecordSpec<PurchaseArgs>& WireRecord<PurchaseArgs>::layout();
template <>
const RecordSpec<ListPurchasesArgs>& WireRecord<ListPurchasesArgs>::layout();
template <>
const RecordSpec<PurchaseIdArgs>& WireRecord<PurchaseIdArgs>::layout();
template <>
const RecordSpec<CancelPurchaseArgs>& WireRecord<CancelPurchaseArgs>::layout();
}  // namespace rv::app::wire
