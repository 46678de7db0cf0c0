#pragma once
// The wire layouts of the counter's batch choice.
#include "app/sales/counter_batches.hpp"
#include "app/wire/reader.hpp"

namespace rv::app::wire {
// medicine, batches, today.
template <>
const RecordSpec<CounterBatches>& WireRecord<CounterBatches>::layout();
template <>
const RecordSpec<CounterBatchesArgs>& WireRecord<CounterBatchesArgs>::layout();
}  // namespace rv::app::wire
