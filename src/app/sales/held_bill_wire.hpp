#pragma once
// The wire layouts of held bills and of their commands' arguments.
#include "app/sales/held_bills.hpp"
#include "app/wire/reader.hpp"
#include "storage/sales/held_bills.hpp"

namespace rv::app::wire {
template <>
const RecordSpec<storage::BillDraft>& WireRecord<storage::BillDraft>::layout();
template <>
const RecordSpec<DraftInput>& WireRecord<DraftInput>::layout();
template <>
const RecordSpec<SaveDraftArgs>& WireRecord<SaveDraftArgs>::layout();
template <>
const RecordSpec<DropDraftArgs>& WireRecord<DropDraftArgs>::layout();
}  // namespace rv::app::wire
