#pragma once
// The wire layouts of the prescriber records and of their commands' arguments.
#include "app/sales/prescribers.hpp"
#include "app/wire/reader.hpp"
#include "storage/sales/prescriber_store.hpp"

namespace rv::app::wire {
// id, name, reg_no, clinic, phone.
template <>
const RecordSpec<storage::Prescriber>& WireRecord<storage::Prescriber>::layout();
// name (required), reg_no, clinic, phone (empty when left out); or an array of one to four.
template <>
const RecordSpec<PrescriberInput>& WireRecord<PrescriberInput>::layout();
template <>
const RecordSpec<AddPrescriberArgs>& WireRecord<AddPrescriberArgs>::layout();
template <>
const RecordSpec<SearchPrescribersArgs>& WireRecord<SearchPrescribersArgs>::layout();
}  // namespace rv::app::wire
