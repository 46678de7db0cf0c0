/*
 * Describes how the batch choice, its arguments and the UPI link's arguments map to named wire
 * fields. Each layout ties a field name to a struct member, so renaming a field here changes what
 * callers must send or will receive.
 */
#include "app/sales/counter_batches_wire.hpp"

#include "app/medicines/medicine_wire.hpp"

namespace rv::app::wire {

template <>
const RecordSpec<CounterBatches>& WireRecord<CounterBatches>::layout() {
  using C = CounterBatches;
  // Built on the first call and kept for the life of the program, which lets layout() hand out a
  // reference.
  static const RecordSpec<C> s{"CounterBatches",
                               {
                                   field<Rec<storage::Medicine>>("medicine", Presence::Required, &C::medicine),
                                   field<ListOf<Rec<storage::Batch>>>("batches", Presence::Required, &C::batches),
                                   field<Text>("today", Presence::Required, &C::today),
                               }};
  return s;
}

template <>
const RecordSpec<CounterBatchesArgs>& WireRecord<CounterBatchesArgs>::layout() {
  static const RecordSpec<CounterBatchesArgs> s{
      "CounterBatchesArgs", {field<Id>("medicine_id", Presence::Required, &CounterBatchesArgs::medicine_id)}};
  return s;
}

template <>
const RecordSpec<CounterUpiArgs>& WireRecord<CounterUpiArgs>::layout() {
  static const RecordSpec<CounterUpiArgs> s{"CounterUpiArgs",
                                            {field<I64>("amount", Presence::Required, &CounterUpiArgs::amount)}};
  return s;
}

}  // namespace rv::app::wire
