#include "app/medicines/stock_count_wire.hpp"

namespace rv::app::wire {

namespace {
constexpr Presence Required = Presence::Required;
constexpr Presence Optional = Presence::Optional;
constexpr Presence Defaulted = Presence::Defaulted;
}  // namespace

template <>
const RecordSpec<storage::StockCount>& WireRecord<storage::StockCount>::layout() {
  using C = storage::StockCount;
  static const RecordSpec<C> s{"StockCount",
                               {field<Id>("id", Required, &C::id),
                                field<I64>("version", Required, &C::version),
                                field<I64>("created_at", Required, &C::created_at),
                                field<Opt<Text>>("by_name", Optional, &C::by_name),
                                field<Text>("count_no", Required, &C::count_no),
                                field<Text>("title", Required, &C::title),
                                field<Enum<storage::CountScope>>("scope", Required, &C::scope),
                                field<Text>("rack", Required, &C::rack),
                                field<Enum<storage::CountStatus>>("status", Required, &C::status),
                                field<Opt<I64>>("posted_at", Optional, &C::posted_at),
                                field<Opt<Text>>("posted_by_name", Optional, &C::posted_by_name),
                                field<Text>("note", Required, &C::note),
                                field<I64>("lines", Required, &C::lines),
                                field<I64>("differences", Required, &C::differences)}};
  return s;
}

template <>
const RecordSpec<storage::StockCountLine>& WireRecord<storage::StockCountLine>::layout() {
  using L = storage::StockCountLine;
  static const RecordSpec<L> s{"StockCountLine",
                               {field<Id>("id", Required, &L::id),
                                field<Id>("count_id", Required, &L::count_id),
                                field<Id>("batch_id", Required, &L::batch_id),
                                field<Id>("medicine_id", Required, &L::medicine_id),
                                field<Text>("name", Required, &L::name),
                                field<Text>("manufacturer", Required, &L::manufacturer),
                                field<I64>("pack_size", Required, &L::pack_size),
                                field<Text>("pack_unit", Required, &L::pack_unit),
                                field<Text>("loose_unit", Required, &L::loose_unit),
                                field<Text>("rack", Required, &L::rack),
                                field<Text>("batch_no", Required, &L::batch_no),
                                field<Text>("expiry", Required, &L::expiry),
                                field<I64>("mrp", Required, &L::mrp),
                                field<Opt<I64>>("cost", Optional, &L::cost),
                                field<I64>("expected_units", Required, &L::expected_units),
                                field<I64>("counted_units", Required, &L::counted_units),
                                field<I64>("now_units", Required, &L::now_units),
                                field<I64>("counted_at", Required, &L::counted_at),
                                field<Opt<Text>>("by_name", Optional, &L::by_name),
                                field<Opt<I64>>("posted_delta", Optional, &L::posted_delta)}};
  return s;
}

template <>
const RecordSpec<storage::UncountedBatch>& WireRecord<storage::UncountedBatch>::layout() {
  using U = storage::UncountedBatch;
  static const RecordSpec<U> s{"UncountedBatch",
                               {field<Id>("batch_id", Required, &U::batch_id),
                                field<Id>("medicine_id", Required, &U::medicine_id),
                                field<Text>("name", Required, &U::name),
                                field<Text>("manufacturer", Required, &U::manufacturer),
                                field<I64>("pack_size", Required, &U::pack_size),
                                field<Text>("pack_unit", Required, &U::pack_unit),
                                field<Text>("loose_unit", Required, &U::loose_unit),
                                field<Text>("rack", Required, &U::rack),
                                field<Text>("batch_no", Required, &U::batch_no),
                                field<Text>("expiry", Required, &U::expiry),
                                field<I64>("mrp", Required, &U::mrp),
                                field<I64>("qty_units", Required, &U::qty_units)}};
  return s;
}

template <>
const RecordSpec<CountTotals>& WireRecord<CountTotals>::layout() {
  using T = CountTotals;
  static const RecordSpec<T> s{"CountTotals",
                               {field<I64>("counted", Required, &T::counted),
                                field<I64>("matched", Required, &T::matched),
                                field<I64>("short_lines", Required, &T::short_lines),
                                field<I64>("extra_lines", Required, &T::extra_lines),
                                field<I64>("short_mrp", Required, &T::short_mrp),
                                field<I64>("extra_mrp", Required, &T::extra_mrp),
                                field<Opt<I64>>("short_cost", Optional, &T::short_cost),
                                field<Opt<I64>>("extra_cost", Optional, &T::extra_cost),
                                field<I64>("no_cost_lines", Required, &T::no_cost_lines)}};
  return s;
}

template <>
const RecordSpec<HeldBatch>& WireRecord<HeldBatch>::layout() {
  static const RecordSpec<HeldBatch> s{"HeldBatch",
                                       {field<Id>("batch_id", Required, &HeldBatch::batch_id),
                                        field<Text>("name", Required, &HeldBatch::name),
                                        field<Text>("batch_no", Required, &HeldBatch::batch_no),
                                        field<Text>("count_no", Required, &HeldBatch::count_no)}};
  return s;
}

template <>
const RecordSpec<CountDetail>& WireRecord<CountDetail>::layout() {
  using D = CountDetail;
  static const RecordSpec<D> s{
      "CountDetail",
      {field<Rec<storage::StockCount>>("count", Required, &D::count),
       field<ListOf<Rec<storage::StockCountLine>>>("lines", Required, &D::lines),
       field<ListOf<Rec<storage::UncountedBatch>>>("uncounted", Required, &D::uncounted),
       field<I64>("uncounted_total", Required, &D::uncounted_total),
       field<Rec<CountTotals>>("totals", Required, &D::totals),
       field<ListOf<Rec<HeldBatch>>>("held_elsewhere", Required, &D::held_elsewhere)}};
  return s;
}

template <>
const RecordSpec<CountInput>& WireRecord<CountInput>::layout() {
  using C = CountInput;
  static const RecordSpec<C> s{"CountInput",
                               {field<Text>("title", Required, &C::title),
                                field<Enum<storage::CountScope>>("scope", Required, &C::scope),
                                field<Text>("rack", Defaulted, &C::rack),
                                field<Text>("note", Defaulted, &C::note)}};
  return s;
}

template <>
const RecordSpec<CountIdArgs>& WireRecord<CountIdArgs>::layout() {
  static const RecordSpec<CountIdArgs> s{"CountIdArgs", {field<Id>("id", Required, &CountIdArgs::id)}};
  return s;
}

template <>
const RecordSpec<StartCountArgs>& WireRecord<StartCountArgs>::layout() {
  static const RecordSpec<StartCountArgs> s{"StartCountArgs",
                                            {field<Rec<CountInput>>("input", Required, &StartCountArgs::input)}};
  return s;
}

template <>
const RecordSpec<RecordCountArgs>& WireRecord<RecordCountArgs>::layout() {
  using R = RecordCountArgs;
  static const RecordSpec<R> s{"RecordCountArgs",
                               {field<Id>("count_id", Required, &R::count_id),
                                field<Id>("batch_id", Required, &R::batch_id),
                                field<I64>("counted_units", Required, &R::counted_units)}};
  return s;
}

template <>
const RecordSpec<RemoveCountLineArgs>& WireRecord<RemoveCountLineArgs>::layout() {
  using R = RemoveCountLineArgs;
  static const RecordSpec<R> s{"RemoveCountLineArgs",
                               {field<Id>("count_id", Required, &R::count_id),
                                field<Id>("line_id", Required, &R::line_id)}};
  return s;
}

template <>
const RecordSpec<PostCountArgs>& WireRecord<PostCountArgs>::layout() {
  using P = PostCountArgs;
  static const RecordSpec<P> s{"PostCountArgs",
                               {field<Id>("id", Required, &P::id),
                                field<I64>("version", Required, &P::version),
                                field<Flag>("zero_uncounted", Required, &P::zero_uncounted)}};
  return s;
}

template <>
const RecordSpec<CancelCountArgs>& WireRecord<CancelCountArgs>::layout() {
  using C = CancelCountArgs;
  static const RecordSpec<C> s{"CancelCountArgs",
                               {field<Id>("id", Required, &C::id), field<I64>("version", Required, &C::version)}};
  return s;
}

}  // namespace rv::app::wire
