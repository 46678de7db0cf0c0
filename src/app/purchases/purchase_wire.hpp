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
template <>
const RecordSpec<storage::LastBuy>& WireRecord<storage::LastBuy>::layout();
template <>
const RecordSpec<PurchaseQuoteLineResult>& WireRecord<PurchaseQuoteLineResult>::layout();
template <>
const RecordSpec<PurchaseQuoteView>& WireRecord<PurchaseQuoteView>::layout();
template <>
const RecordSpec<storage::Purchase>& WireRecord<storage::Purchase>::layout();
template <>
const RecordSpec<storage::PurchaseLine>& WireRecord<storage::PurchaseLine>::layout();
template <>
const RecordSpec<PurchaseDetail>& WireRecord<PurchaseDetail>::layout();
template <>
const RecordSpec<PurchaseInput>& WireRecord<PurchaseInput>::layout();
template <>
const RecordSpec<PurchaseQuery>& WireRecord<PurchaseQuery>::layout();
template <>
const RecordSpec<storage::PurchaseListRow>& WireRecord<storage::PurchaseListRow>::layout();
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
