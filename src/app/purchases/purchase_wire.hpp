#pragma once
// The wire forms of purchase bills: the readers of the bill as entered, of the list's query
// and of the commands' arguments, and the layouts of the quote, the saved bill and the list.
#include <string>

#include "app/purchases/purchase.hpp"
#include "app/purchases/purchase_cancel.hpp"
#include "app/purchases/purchase_pricing.hpp"
#include "app/purchases/purchase_records.hpp"
#include "app/wire/reader.hpp"

namespace rv::app::wire {
// rate, discount_bp, gst_bp, mrp, supplier_name, date.
template <>
const RecordSpec<storage::LastBuy>& WireRecord<storage::LastBuy>::layout();
// name, pack_size, pack_label, units, gst_bp, calc, cost, sale, margin_bp, adds_to_batch,
// last_buy (or null), warnings.
template <>
const RecordSpec<PurchaseQuoteLineResult>& WireRecord<PurchaseQuoteLineResult>::layout();
// supply, lines, totals, exact, warnings.
template <>
const RecordSpec<PurchaseQuoteView>& WireRecord<PurchaseQuoteView>::layout();
// id, version, created_at, by_name, grn_no, received_date, supplier_id, supplier_name,
// supplier_gstin, supplier_state, invoice_no, invoice_date, supply, totals, note, status,
// cancel_reason, cancelled_at, po_id, po_no.
template <>
const RecordSpec<storage::Purchase>& WireRecord<storage::Purchase>::layout();
// id, position, medicine_id, batch_id, name, hsn, pack_size, batch_no, expiry, mrp, qty, free,
// units, rate, discount_bp, gst_bp, calc, cost, returned_units.
template <>
const RecordSpec<storage::PurchaseLine>& WireRecord<storage::PurchaseLine>::layout();
// purchase, lines, supplier, due, due_date, overdue, cancel_blocked, returns.
template <>
const RecordSpec<PurchaseDetail>& WireRecord<PurchaseDetail>::layout();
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
