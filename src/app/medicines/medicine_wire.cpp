/*
 * Describes how the medicine commands' arguments and results are laid out on the wire, by tying
 * each key to a struct member, a value kind and whether it must be present. Each layout function
 * builds its table in a local static on the first call and returns that same object afterwards,
 * which C++ makes safe under concurrent first calls. Larger records refer to smaller ones through
 * Rec and ListOf, so a page or a detail contains medicines, batches and moves. In the rows written
 * out by hand, Opt and kOptional go together and must be changed together.
 */
#include "app/medicines/medicine_wire.hpp"

namespace rv::app::wire {

// The rows come from RV_MEDICINE_FIELDS, which calls RV_FIELD once for each field. The macro uses
// one token for both the key text and the member, so renaming a member also renames its key for
// the other side. Every row is kRequired, whatever its kind.
template <>
const RecordSpec<MedicineFields>& WireRecord<MedicineFields>::layout() {
  using F = MedicineFields;
  static const RecordSpec<F> s{"MedicineFields", {
#define RV_FIELD(kind, key) field<kind>(#key, kRequired, &F::key),
      RV_MEDICINE_FIELDS(RV_FIELD)
#undef RV_FIELD
  }};
  return s;
}

// Repeats the shared field list inside a larger record. The address of an inherited member has the
// base class in its type, so the template arguments are spelled out here to make it a member of
// Medicine; left to deduction, these rows would belong to another record type. RV_FIELD is
// undefined after each use so that it can be given this second body.
template <>
const RecordSpec<storage::Medicine>& WireRecord<storage::Medicine>::layout() {
  using M = storage::Medicine;
  // The stated fields are the base's members, named through the derived record.
  static const RecordSpec<M> s{"Medicine", {
      field<Id>("id", kRequired, &M::id),
#define RV_FIELD(kind, key) field<kind, M, kind::value_type>(#key, kRequired, &M::key),
      RV_MEDICINE_FIELDS(RV_FIELD)
#undef RV_FIELD
      field<Flag>("active", kRequired, &M::active),
      field<I64>("version", kRequired, &M::version),
      field<I64>("stock_units", kRequired, &M::stock_units),
      field<Opt<Text>>("nearest_expiry", kOptional, &M::nearest_expiry),
      field<Opt<I64>>("mrp", kOptional, &M::mrp),
      field<Opt<I64>>("sale", kOptional, &M::sale),
  }};
  return s;
}

// Only the manufacturing date and the cost may be missing. The version is sent along because
// BatchInput requires one together with the batch id.
template <>
const RecordSpec<storage::Batch>& WireRecord<storage::Batch>::layout() {
  using B = storage::Batch;
  static const RecordSpec<B> s{"Batch",
                               {field<Id>("id", kRequired, &B::id),
                                field<Id>("medicine_id", kRequired, &B::medicine_id),
                                field<Text>("batch_no", kRequired, &B::batch_no),
                                field<Text>("expiry", kRequired, &B::expiry),
                                field<Opt<Text>>("mfg_date", kOptional, &B::mfg_date),
                                field<I64>("mrp", kRequired, &B::mrp),
                                field<I64>("sale", kRequired, &B::sale),
                                field<Opt<I64>>("cost", kOptional, &B::cost),
                                field<I64>("qty_units", kRequired, &B::qty_units),
                                field<I64>("version", kRequired, &B::version),
                                field<I64>("created_at", kRequired, &B::created_at)}};
  return s;
}

// The quantity is signed, and the balance after the move is a field of its own, so a reader need
// not add up moves. The name and the two reference fields are optional separately: nothing in this
// layout demands that ref_entity and ref_id come as a pair.
template <>
const RecordSpec<storage::StockMove>& WireRecord<storage::StockMove>::layout() {
  using S = storage::StockMove;
  static const RecordSpec<S> s{"StockMove",
                               {field<Id>("id", kRequired, &S::id),
                                field<I64>("at", kRequired, &S::at),
                                field<Id>("batch_id", kRequired, &S::batch_id),
                                field<Text>("batch_no", kRequired, &S::batch_no),
                                field<Enum<storage::StockMoveKind>>("kind", kRequired, &S::kind),
                                field<I64>("qty_units", kRequired, &S::qty_units),
                                field<I64>("balance_after", kRequired, &S::balance_after),
                                field<Text>("reason", kRequired, &S::reason),
                                field<Opt<Text>>("by_name", kOptional, &S::by_name),
                                field<Opt<Text>>("ref_entity", kOptional, &S::ref_entity),
                                field<Opt<Text>>("ref_id", kOptional, &S::ref_id)}};
  return s;
}

// value_cost has to stay optional, because stock_summary clears it for an actor without the
// CostView permission. The other figures are always filled in, so a count of nothing is sent as 0.
template <>
const RecordSpec<storage::StockSummary>& WireRecord<storage::StockSummary>::layout() {
  using S = storage::StockSummary;
  static const RecordSpec<S> s{"StockSummary",
                               {field<I64>("medicines", kRequired, &S::medicines),
                                field<I64>("low", kRequired, &S::low),
                                field<I64>("out", kRequired, &S::out),
                                field<I64>("expiring", kRequired, &S::expiring),
                                field<I64>("expired", kRequired, &S::expired),
                                field<Opt<I64>>("value_cost", kOptional, &S::value_cost),
                                field<I64>("value_mrp", kRequired, &S::value_mrp)}};
  return s;
}

// The total counts all matches and not the rows beside it: 501 matches at the largest page size
// give 500 rows and a total of 501. Each row has the shape of the Medicine layout.
template <>
const RecordSpec<MedicinePage>& WireRecord<MedicinePage>::layout() {
  static const RecordSpec<MedicinePage> s{
      "MedicinePage",
      {field<ListOf<Rec<storage::Medicine>>>("rows", kRequired, &MedicinePage::rows),
       field<I64>("total", kRequired, &MedicinePage::total)}};
  return s;
}

// Puts a medicine together with its batches and moves in one answer. Both lists are required, so a
// medicine without stock has empty lists rather than missing keys. The date travels as text along
// with them.
template <>
const RecordSpec<MedicineDetail>& WireRecord<MedicineDetail>::layout() {
  using D = MedicineDetail;
  static const RecordSpec<D> s{"MedicineDetail",
                               {field<Rec<storage::Medicine>>("medicine", kRequired, &D::medicine),
                                field<ListOf<Rec<storage::Batch>>>("batches", kRequired, &D::batches),
                                field<ListOf<Rec<storage::StockMove>>>("moves", kRequired, &D::moves),
                                field<Flag>("can_change_pack", kRequired, &D::can_change_pack),
                                field<Text>("today", kRequired, &D::today)}};
  return s;
}

// The defaults in the struct do not make these keys optional: only the schedule may be left out,
// which means every schedule. Limit and offset are signed and carry no range here, so values such
// as 0 or -3 are left for search_medicines to clamp. An empty search text is still sent as a key.
template <>
const RecordSpec<MedicineQuery>& WireRecord<MedicineQuery>::layout() {
  using Q = MedicineQuery;
  static const RecordSpec<Q> s{"MedicineQuery",
                               {field<Text>("q", kRequired, &Q::q),
                                field<Enum<StockFilter>>("filter", kRequired, &Q::filter),
                                field<Opt<Enum<domain::Schedule>>>("schedule", kOptional, &Q::schedule),
                                field<I64>("limit", kRequired, &Q::limit),
                                field<I64>("offset", kRequired, &Q::offset)}};
  return s;
}

// Prices and quantities are of the unsigned kind, which has no room for negative numbers, unlike
// the signed ones in BatchInput. Packs and loose units are both required, so stock of whole packs
// only is sent with loose as 0. The sale price and the cost may be left out.
template <>
const RecordSpec<OpeningStockInput>& WireRecord<OpeningStockInput>::layout() {
  using O = OpeningStockInput;
  static const RecordSpec<O> s{"OpeningStockInput",
                               {field<Id>("medicine_id", kRequired, &O::medicine_id),
                                field<Text>("batch_no", kRequired, &O::batch_no),
                                field<Text>("expiry", kRequired, &O::expiry),
                                field<Opt<Text>>("mfg_date", kOptional, &O::mfg_date),
                                field<U64>("mrp", kRequired, &O::mrp),
                                field<Opt<U64>>("sale", kOptional, &O::sale),
                                field<Opt<U64>>("cost", kOptional, &O::cost),
                                field<U64>("packs", kRequired, &O::packs),
                                field<U64>("loose", kRequired, &O::loose)}};
  return s;
}

// The quantity is signed here, in contrast to the opening stock. The reason is a required key, but
// the layout says nothing about whether its text may be empty.
template <>
const RecordSpec<AdjustInput>& WireRecord<AdjustInput>::layout() {
  using A = AdjustInput;
  static const RecordSpec<A> s{"AdjustInput",
                               {field<Id>("batch_id", kRequired, &A::batch_id),
                                field<Enum<AdjustKind>>("kind", kRequired, &A::kind),
                                field<I64>("qty_units", kRequired, &A::qty_units),
                                field<Text>("reason", kRequired, &A::reason)}};
  return s;
}

// Carries a batch's whole editable state, not just the changed parts: the sale price is required
// here although opening stock may omit it. There is no quantity among the keys, so an edit in this
// form cannot state a new stock level; AdjustInput has a field for that.
template <>
const RecordSpec<BatchInput>& WireRecord<BatchInput>::layout() {
  using B = BatchInput;
  static const RecordSpec<B> s{"BatchInput",
                               {field<Id>("batch_id", kRequired, &B::batch_id),
                                field<I64>("version", kRequired, &B::version),
                                field<Text>("batch_no", kRequired, &B::batch_no),
                                field<Text>("expiry", kRequired, &B::expiry),
                                field<Opt<Text>>("mfg_date", kOptional, &B::mfg_date),
                                field<I64>("mrp", kRequired, &B::mrp),
                                field<I64>("sale", kRequired, &B::sale),
                                field<Opt<I64>>("cost", kOptional, &B::cost)}};
  return s;
}

// The query sits one level down, under its own key, instead of having its fields spread over the
// arguments. The member has to remain a MedicineQuery for the nested layout to fit.
template <>
const RecordSpec<ListMedicinesArgs>& WireRecord<ListMedicinesArgs>::layout() {
  static const RecordSpec<ListMedicinesArgs> s{
      "ListMedicinesArgs", {field<Rec<MedicineQuery>>("query", kRequired, &ListMedicinesArgs::query)}};
  return s;
}

template <>
const RecordSpec<MedicineIdArgs>& WireRecord<MedicineIdArgs>::layout() {
  static const RecordSpec<MedicineIdArgs> s{"MedicineIdArgs", {field<Id>("id", kRequired, &MedicineIdArgs::id)}};
  return s;
}

// The id may be missing, while the medicine's fields may not. It is the one id in these layouts
// declared as Key rather than Id, so do not copy this row for an ordinary id.
template <>
const RecordSpec<SaveMedicineArgs>& WireRecord<SaveMedicineArgs>::layout() {
  static const RecordSpec<SaveMedicineArgs> s{
      "SaveMedicineArgs",
      {field<Opt<Key>>("id", kOptional, &SaveMedicineArgs::id),
       field<Rec<MedicineFields>>("input", kRequired, &SaveMedicineArgs::input)}};
  return s;
}

// The flag names the wanted state instead of asking for a switch, so the same request sent twice
// asks for the same thing. The version is required next to the id.
template <>
const RecordSpec<SetMedicineActiveArgs>& WireRecord<SetMedicineActiveArgs>::layout() {
  using S = SetMedicineActiveArgs;
  static const RecordSpec<S> s{"SetMedicineActiveArgs",
                               {field<Id>("id", kRequired, &S::id),
                                field<I64>("version", kRequired, &S::version),
                                field<Flag>("active", kRequired, &S::active)}};
  return s;
}

// Like the adjustment and batch arguments below, this wraps its record under the key "input", and
// the fields are checked against the inner record's layout.
template <>
const RecordSpec<OpeningStockArgs>& WireRecord<OpeningStockArgs>::layout() {
  static const RecordSpec<OpeningStockArgs> s{
      "OpeningStockArgs", {field<Rec<OpeningStockInput>>("input", kRequired, &OpeningStockArgs::input)}};
  return s;
}

template <>
const RecordSpec<AdjustStockArgs>& WireRecord<AdjustStockArgs>::layout() {
  static const RecordSpec<AdjustStockArgs> s{
      "AdjustStockArgs", {field<Rec<AdjustInput>>("input", kRequired, &AdjustStockArgs::input)}};
  return s;
}

template <>
const RecordSpec<UpdateBatchArgs>& WireRecord<UpdateBatchArgs>::layout() {
  static const RecordSpec<UpdateBatchArgs> s{
      "UpdateBatchArgs", {field<Rec<BatchInput>>("input", kRequired, &UpdateBatchArgs::input)}};
  return s;
}

// Each entry tells through a required flag whether it is present, so false is stated and never
// implied by a missing key. The tax rate is an unsigned 32-bit number and the index a signed
// 64-bit one, whereas the picks sent back in AddStarterArgs are unsigned 32-bit.
template <>
const RecordSpec<StarterEntry>& WireRecord<StarterEntry>::layout() {
  using E = StarterEntry;
  static const RecordSpec<E> s{"StarterEntry",
                               {field<I64>("index", kRequired, &E::index),
                                field<Text>("name", kRequired, &E::name),
                                field<Text>("salt", kRequired, &E::salt),
                                field<Text>("manufacturer", kRequired, &E::manufacturer),
                                field<Text>("pack_label", kRequired, &E::pack_label),
                                field<Text>("category", kRequired, &E::category),
                                field<Enum<domain::Schedule>>("schedule", kRequired, &E::schedule),
                                field<U32>("gst_rate_bp", kRequired, &E::gst_rate_bp),
                                field<Flag>("present", kRequired, &E::present)}};
  return s;
}

// The list itself is required, so choosing nothing is expressed by an empty list and not by
// leaving out the key.
template <>
const RecordSpec<AddStarterArgs>& WireRecord<AddStarterArgs>::layout() {
  static const RecordSpec<AddStarterArgs> s{"AddStarterArgs",
                                            {field<ListOf<U32>>("picks", kRequired, &AddStarterArgs::picks)}};
  return s;
}

// Both counts are required, so a run that added nothing still reports 0 beside the number skipped.
template <>
const RecordSpec<StarterAdded>& WireRecord<StarterAdded>::layout() {
  using A = StarterAdded;
  static const RecordSpec<A> s{"StarterAdded",
                               {field<I64>("added", kRequired, &A::added), field<I64>("skipped", kRequired, &A::skipped)}};
  return s;
}

}  // namespace rv::app::wire
