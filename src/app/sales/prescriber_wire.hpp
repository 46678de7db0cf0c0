#pragma once
// The wire layouts of the prescriber records and of their commands' arguments.
#include "app/sales/prescribers.hpp"
#include "app/wire/reader.hpp"
#include "storage/sales/prescriber_store.hpp"

namespace rv::app::wire {
template <>
const RecordSpec<storage::Prescriber>& WireRecord<storage::Prescriber>::layout();
template <>
const RecordSpec<PrescriberInput>& WireRecord<PrescriberInput>::layout();
template <>
const RecordSpec<AddPrescriberArgs>& WireRecord<AddPrescriberArgs>::layout();
template <>
const RecordSpec<SearchPrescribersArgs>& WireRecord<SearchPrescribersArgs>::layout();
}  // namespace rv::app::wire
