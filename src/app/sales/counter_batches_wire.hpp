#pragma once
// The wire layouts of the counter's reads: the batch choice and the UPI payment link.
#include "app/sales/counter_batches.hpp"
#include "app/sales/counter_upi.hpp"
#include "app/wire/reader.hpp"

namespace rv::app::wire {
template <>
const RecordSpec<CounterBatches>& WireRecord<CounterBatches>::layout();
template <>
const RecordSpec<CounterBatchesArgs>& WireRecord<CounterBatchesArgs>::layout();
// amount.
template <>
const RecordSpec<CounterUpiArgs>& WireRecord<CounterUpiArgs>::layout();
}  // namespace rv::app::wire
