#pragma once
// The wire forms of purchase orders: the order, its lines, its detail and the list page; the
// order as saved and the arguments of the order commands.
#include "app/purchases/po_close.hpp"
#include "app/purchases/po_detail.hpp"
#include "app/purchases/po_save.hpp"
#include "app/purchases/po_send.hpp"
#include "app/wire/reader.hpp"

namespace rv::app::wire {
// id, version, created_at, by_name, po_no, order_date, supplier_id, supplier_name, status,
// est_total, note, sent_at, closed_reason, items, bills.
template <>
const RecordSpec<storage::PurchaseOrder>& WireRecord<storage::PurchaseOrder>::layout();
// id, position, medicine_id, name, pack_label, qty, rate, received.
template <>
const RecordSpec<storage::PurchaseOrderLine>& WireRecord<storage::PurchaseOrderLine>::layout();
// po, lines, medicines, supplier, shop, editable.
template <>
const RecordSpec<PoDetail>& WireRecord<PoDetail>::layout();
// rows, total.
template <>
const RecordSpec<storage::PoPage>& WireRecord<storage::PoPage>::layout();
// supplier_id, live_only, q, limit, offset: every key may be left out.
template <>
const RecordSpec<storage::PoQuery>& WireRecord<storage::PoQuery>::layout();
// request_id, supplier_id, lines, note (left out: "").
template <>
const RecordSpec<PoInput>& WireRecord<PoInput>::layout();
// id (null or [id, version]), input.
template <>
const RecordSpec<SavePoArgs>& WireRecord<SavePoArgs>::layout();
template <>
const RecordSpec<PoIdArgs>& WireRecord<PoIdArgs>::layout();
template <>
const RecordSpec<ListPosArgs>& WireRecord<ListPosArgs>::layout();
// id, version, cancel, reason.
template <>
const RecordSpec<ClosePoArgs>& WireRecord<ClosePoArgs>::layout();
// id, whatsapp.
template <>
const RecordSpec<SendPoArgs>& WireRecord<SendPoArgs>::layout();
}  // namespace rv::app::wire
