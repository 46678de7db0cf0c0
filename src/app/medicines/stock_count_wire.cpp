/*
 * Ties the stock count structs to their wire records: each layout() returns a table pairing a key
 * string with a value type, a presence mark and the member that holds the value. The tables are
 * function-local statics, so each is built on the first call, under C++'s thread-safe
 * initialization, and can be returned by reference. Records nest through Rec: CountDetail pulls in
 * the layouts of the count, its lines, the uncounted batches, the totals and the held batches, and
 * StartCountArgs pulls in CountInput. Opt types and kOptional go together throughout, so a member
 * that becomes optional needs both.
 */
#include "app/medicines/stock_count_wire.hpp"

namespace rv::app::wire {

// version goes out here because posting and cancelling must send it back, which is how a stale
// screen is noticed. posted_at stays absent on a cancelled count as well as on an open one, so
// status, not posted_at, tells whether a count is closed.
template <>
const RecordSpec<storage::StockCount>& WireRecord<storage::StockCount>::layout() {
  using C = storage::StockCount;
  static const RecordSpec<C> s{"StockCount",
                               {field<Id>("id", kRequired, &C::id),
                                field<I64>("version", kRequired, &C::version),
                                field<I64>("created_at", kRequired, &C::created_at),
                                field<Opt<Text>>("by_name", kOptional, &C::by_name),
                                field<Text>("count_no", kRequired, &C::count_no),
                                field<Text>("title", kRequired, &C::title),
                                field<Enum<storage::CountScope>>("scope", kRequired, &C::scope),
                                field<Text>("rack", kRequired, &C::rack),
                                field<Enum<storage::CountStatus>>("status", kRequired, &C::status),
                                field<Opt<I64>>("posted_at", kOptional, &C::posted_at),
                                field<Opt<Text>>("posted_by_name", kOptional, &C::posted_by_name),
                                field<Text>("note", kRequired, &C::note),
                                field<I64>("lines", kRequired, &C::lines),
                                field<I64>("differences", kRequired, &C::differences)}};
  return s;
}

// The three stock figures differ: expected_units is the batch's stock when it was counted,
// counted_units what was found, and now_units the stock at reading time. They are loose units,
// while mrp and cost are per pack, so a value needs the division by pack_size. An absent cost
// means either that the batch has no purchase rate or that the viewer may not see it. posted_delta
// is absent until posting, which sets it on matching lines too, as 0.
template <>
const RecordSpec<storage::StockCountLine>& WireRecord<storage::StockCountLine>::layout() {
  using L = storage::StockCountLine;
  static const RecordSpec<L> s{"StockCountLine",
                               {field<Id>("id", kRequired, &L::id),
                                field<Id>("count_id", kRequired, &L::count_id),
                                field<Id>("batch_id", kRequired, &L::batch_id),
                                field<Id>("medicine_id", kRequired, &L::medicine_id),
                                field<Text>("name", kRequired, &L::name),
                                field<Text>("manufacturer", kRequired, &L::manufacturer),
                                field<I64>("pack_size", kRequired, &L::pack_size),
                                field<Text>("pack_unit", kRequired, &L::pack_unit),
                                field<Text>("loose_unit", kRequired, &L::loose_unit),
                                field<Text>("rack", kRequired, &L::rack),
                                field<Text>("batch_no", kRequired, &L::batch_no),
                                field<Text>("expiry", kRequired, &L::expiry),
                                field<I64>("mrp", kRequired, &L::mrp),
                                field<Opt<I64>>("cost", kOptional, &L::cost),
                                field<I64>("expected_units", kRequired, &L::expected_units),
                                field<I64>("counted_units", kRequired, &L::counted_units),
                                field<I64>("now_units", kRequired, &L::now_units),
                                field<I64>("counted_at", kRequired, &L::counted_at),
                                field<Opt<Text>>("by_name", kOptional, &L::by_name),
                                field<Opt<I64>>("posted_delta", kOptional, &L::posted_delta)}};
  return s;
}

// qty_units is the stock that a zeroing post would take away, and it becomes expected_units of the
// line created then. The record has no cost key, so load_count_detail has nothing to withhold in
// these rows.
template <>
const RecordSpec<storage::UncountedBatch>& WireRecord<storage::UncountedBatch>::layout() {
  using U = storage::UncountedBatch;
  static const RecordSpec<U> s{"UncountedBatch",
                               {field<Id>("batch_id", kRequired, &U::batch_id),
                                field<Id>("medicine_id", kRequired, &U::medicine_id),
                                field<Text>("name", kRequired, &U::name),
                                field<Text>("manufacturer", kRequired, &U::manufacturer),
                                field<I64>("pack_size", kRequired, &U::pack_size),
                                field<Text>("pack_unit", kRequired, &U::pack_unit),
                                field<Text>("loose_unit", kRequired, &U::loose_unit),
                                field<Text>("rack", kRequired, &U::rack),
                                field<Text>("batch_no", kRequired, &U::batch_no),
                                field<Text>("expiry", kRequired, &U::expiry),
                                field<I64>("mrp", kRequired, &U::mrp),
                                field<I64>("qty_units", kRequired, &U::qty_units)}};
  return s;
}

// counted equals matched plus short_lines plus extra_lines. short_cost and extra_cost are present
// or absent together, by the viewer's permission. no_cost_lines is required and goes out even when
// the costs are withheld.
template <>
const RecordSpec<CountTotals>& WireRecord<CountTotals>::layout() {
  using T = CountTotals;
  static const RecordSpec<T> s{"CountTotals",
                               {field<I64>("counted", kRequired, &T::counted),
                                field<I64>("matched", kRequired, &T::matched),
                                field<I64>("short_lines", kRequired, &T::short_lines),
                                field<I64>("extra_lines", kRequired, &T::extra_lines),
                                field<I64>("short_mrp", kRequired, &T::short_mrp),
                                field<I64>("extra_mrp", kRequired, &T::extra_mrp),
                                field<Opt<I64>>("short_cost", kOptional, &T::short_cost),
                                field<Opt<I64>>("extra_cost", kOptional, &T::extra_cost),
                                field<I64>("no_cost_lines", kRequired, &T::no_cost_lines)}};
  return s;
}

// count_no names the other open count that holds the batch, not the one being posted.
template <>
const RecordSpec<HeldBatch>& WireRecord<HeldBatch>::layout() {
  static const RecordSpec<HeldBatch> s{"HeldBatch",
                                       {field<Id>("batch_id", kRequired, &HeldBatch::batch_id),
                                        field<Text>("name", kRequired, &HeldBatch::name),
                                        field<Text>("batch_no", kRequired, &HeldBatch::batch_no),
                                        field<Text>("count_no", kRequired, &HeldBatch::count_no)}};
  return s;
}

// The lists are required, so a list with nothing in it is still part of the record: uncounted is
// empty once a count is closed, and held_elsewhere is empty in every answer but that of
// post_count. uncounted_total can exceed the rows sent; with 620 uncounted batches, 500 rows go
// out and the total says 620.
template <>
const RecordSpec<CountDetail>& WireRecord<CountDetail>::layout() {
  using D = CountDetail;
  static const RecordSpec<D> s{
      "CountDetail",
      {field<Rec<storage::StockCount>>("count", kRequired, &D::count),
       field<ListOf<Rec<storage::StockCountLine>>>("lines", kRequired, &D::lines),
       field<ListOf<Rec<storage::UncountedBatch>>>("uncounted", kRequired, &D::uncounted),
       field<I64>("uncounted_total", kRequired, &D::uncounted_total),
       field<Rec<CountTotals>>("totals", kRequired, &D::totals),
       field<ListOf<Rec<HeldBatch>>>("held_elsewhere", kRequired, &D::held_elsewhere)}};
  return s;
}

// Presence here and validity in start_count are separate questions. title is required, yet a blank
// one is accepted and replaced by a default; rack is only kDefaulted, yet a blank one is refused
// when the scope is a rack.
template <>
const RecordSpec<CountInput>& WireRecord<CountInput>::layout() {
  using C = CountInput;
  static const RecordSpec<C> s{"CountInput",
                               {field<Text>("title", kRequired, &C::title),
                                field<Enum<storage::CountScope>>("scope", kRequired, &C::scope),
                                field<Text>("rack", kDefaulted, &C::rack),
                                field<Text>("note", kDefaulted, &C::note)}};
  return s;
}

template <>
const RecordSpec<CountIdArgs>& WireRecord<CountIdArgs>::layout() {
  static const RecordSpec<CountIdArgs> s{"CountIdArgs", {field<Id>("id", kRequired, &CountIdArgs::id)}};
  return s;
}

// The values sit one level down, under "input", so moving them up would change the shape callers
// must send.
template <>
const RecordSpec<StartCountArgs>& WireRecord<StartCountArgs>::layout() {
  static const RecordSpec<StartCountArgs> s{"StartCountArgs",
                                            {field<Rec<CountInput>>("input", kRequired, &StartCountArgs::input)}};
  return s;
}

// The table sets no range for counted_units; record_count checks it. The expected figure is not
// among the inputs, because record_count reads it from the batch while holding the lock.
template <>
const RecordSpec<RecordCountArgs>& WireRecord<RecordCountArgs>::layout() {
  using R = RecordCountArgs;
  static const RecordSpec<R> s{"RecordCountArgs",
                               {field<Id>("count_id", kRequired, &R::count_id),
                                field<Id>("batch_id", kRequired, &R::batch_id),
                                field<I64>("counted_units", kRequired, &R::counted_units)}};
  return s;
}

// line_id alone would find the line, but count_id is needed too: remove_count_line checks that
// this count is open and that the line belongs to it.
template <>
const RecordSpec<RemoveCountLineArgs>& WireRecord<RemoveCountLineArgs>::layout() {
  using R = RemoveCountLineArgs;
  static const RecordSpec<R> s{"RemoveCountLineArgs",
                               {field<Id>("count_id", kRequired, &R::count_id),
                                field<Id>("line_id", kRequired, &R::line_id)}};
  return s;
}

// zero_uncounted is required although the struct starts it at false, so a caller has to state
// whether uncounted stock is to be written down to zero.
template <>
const RecordSpec<PostCountArgs>& WireRecord<PostCountArgs>::layout() {
  using P = PostCountArgs;
  static const RecordSpec<P> s{"PostCountArgs",
                               {field<Id>("id", kRequired, &P::id),
                                field<I64>("version", kRequired, &P::version),
                                field<Flag>("zero_uncounted", kRequired, &P::zero_uncounted)}};
  return s;
}

// cancel_count hands this version straight to the status change, where post_count first compares
// its own with the loaded count.
template <>
const RecordSpec<CancelCountArgs>& WireRecord<CancelCountArgs>::layout() {
  using C = CancelCountArgs;
  static const RecordSpec<C> s{"CancelCountArgs",
                               {field<Id>("id", kRequired, &C::id), field<I64>("version", kRequired, &C::version)}};
  return s;
}

}  // namespace rv::app::wire
