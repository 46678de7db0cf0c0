#pragma once
// The wire forms of purchase orders: the order, its lines, its detail and the list page; the
// order as saved and the arguments of the order commands.
#include "app/purchases/po_close.hpp"
#include "app/purchases/po_detail.hpp"
#include "app/purchases/po_save.hpp"
#include "app/purchases/po_send.hpp"
#include "app/wire/reader.hpp"

namespace rv::app::wire {
template <>
const RecordSpec<storage::PurchaseOrder>& WireRecord<storage::PurchaseOrder>::layout();
template <>
const RecordSpec<storage::PurchaseOrderLine>& WireRecord<storage::PurchaseOrderLine>::layout();
template <>
const RecordSpec<PoDetail>& WireRecord<PoDetail>::layout();
template <>
const RecordSpec<storage::PoPage>& WireRecord<storage::PoPage>::layout();
template <>
const RecordSpec<storage::PoQuery>& WireRecord<storage::PoQuery>::layout();
// request_id, supplier_id, lines, note (left out: "").
template <>
const RecordSpec<PoInput>& WireRecord<PoInput>::layout();
template <>
const RecordSpec<SavePoArgs>& WireRecord<SavePoArgs>::layout();
template <>
const RecordSpec<PoIdArgs>& WireRecord<PoIdArgs>::layout();
template <>
const RecordSpec<ListPosArgs>& WireRecord<ListPosArgs>::layout();
template <>
const RecordSpec<ClosePoArgs>& WireRecord<ClosePoArgs>::layout();
template <>
const RecordSpec<SendPoArgs>& WireRecord<SendPoArgs>::layout();
}  // namespace rv::app::wire
