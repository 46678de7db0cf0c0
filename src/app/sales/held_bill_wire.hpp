#pragma once
// The wire layouts of held bills and of their commands' arguments.
#include "app/sales/held_bills.hpp"
#include "app/wire/reader.hpp"
#include "storage/sales/held_bills.hpp"

namespace rv::app::wire {
// id, request_id, label, lines, updated_at, by_name (null when absent), payload.
template <>
const RecordSpec<storage::BillDraft>& WireRecord<storage::BillDraft>::layout();
// request_id, label, lines, payload: all required.
template <>
const RecordSpec<DraftInput>& WireRecord<DraftInput>::layout();
template <>
const RecordSpec<SaveDraftArgs>& WireRecord<SaveDraftArgs>::layout();
// request_id, discard.
template <>
const RecordSpec<DropDraftArgs>& WireRecord<DropDraftArgs>::layout();
}  // namespace rv::app::wire
