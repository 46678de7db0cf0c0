#pragma once
// The wire forms of debit notes: the readers of the note as entered, of the list's query and
// of the commands' arguments, and the layouts of the quote, the returnable bill lines, one note
// and a page of notes.
#include <cstdint>
#include <string>

#include "app/purchases/debit_note_credit.hpp"
#include "app/purchases/purchase_return.hpp"
#include "app/purchases/purchase_return_pricing.hpp"
#include "app/purchases/purchase_return_records.hpp"
#include "app/wire/reader.hpp"

namespace rv::app {
// What a quote shows of each line it priced.
struct PurchaseReturnQuoteLine {
  std::string name;
  std::string batch_no;
  std::string expiry;
  std::int64_t units = 0;
  domain::LineCalc calc;
};
}  // namespace rv::app

namespace rv::app::wire {
template <>
const RecordSpec<PurchaseReturnQuoteView>& WireRecord<PurchaseReturnQuoteView>::layout();
template <>
const RecordSpec<PurchaseReturnQuoteLine>& WireRecord<PurchaseReturnQuoteLine>::layout();
template <>
const RecordSpec<storage::PurchaseReturnLine>& WireRecord<storage::PurchaseReturnLine>::layout();
template <>
const RecordSpec<PurchaseReturnDetail>& WireRecord<PurchaseReturnDetail>::layout();
template <>
const RecordSpec<storage::PurchaseReturnPage>& WireRecord<storage::PurchaseReturnPage>::layout();
template <>
const RecordSpec<storage::PurchaseReturn>& WireRecord<storage::PurchaseReturn>::layout();
// request_id, supplier_id, reason, lines required; note may be left out.
template <>
const RecordSpec<PReturnInput>& WireRecord<PReturnInput>::layout();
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
