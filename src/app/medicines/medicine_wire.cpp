#include "app/medicines/medicine_wire.hpp"

namespace rv::storage {

void serialize_medicine(std::string& out, const Medicine& medicine) {
  app::wire::write_record(out, medicine, app::wire::WireRecord<Medicine>::layout());
}

}  // namespace rv::storage

namespace rv::app::wire {

namespace {
constexpr Presence Required = Presence::Required;
constexpr Presence Optional = Presence::Optional;
}  // namespace

template <>
const RecordSpec<MedicineFields>& WireRecord<MedicineFields>::layout() {
  using F = MedicineFields;
  static const RecordSpec<F> s{"MedicineFields", {
#define RV_FIELD(kind, key) field<kind>(#key, Required, &F::key),
      RV_MEDICINE_FIELDS(RV_FIELD)
#undef RV_FIELD
  }};
  return s;
}

template <>
const RecordSpec<storage::Medicine>& WireRecord<storage::Medicine>::layout() {
  using M = storage::Medicine;
  // The stated fields are the base's members, named through the derived record.
  static const RecordSpec<M> s{"Medicine", {
      field<Id>("id", Required, &M::id),
#define RV_FIELD(kind, key) field<kind, M, kind::value_type>(#key, Required, &M::key),
      RV_MEDICINE_FIELDS(RV_FIELD)
#undef RV_FIELD
      field<Flag>("active", Required, &M::active),
      field<I64>("version", Required, &M::version),
      field<I64>("stock_units", Required, &M::stock_units),
      field<Opt<Text>>("nearest_expiry", Optional, &M::nearest_expiry),
      field<Opt<I64>>("mrp", Optional, &M::mrp),
      field<Opt<I64>>("sale", Optional, &M::sale),
  }};
  return s;
}

template <>
const RecordSpec<storage::Batch>& WireRecord<storage::Batch>::layout() {
  using B = storage::Batch;
  static const RecordSpec<B> s{"Batch",
                               {field<Id>("id", Required, &B::id),
                                field<Id>("medicine_id", Required, &B::medicine_id),
                                field<Text>("batch_no", Required, &B::batch_no),
                                field<Text>("expiry", Required, &B::expiry),
                                field<Opt<Text>>("mfg_date", Optional, &B::mfg_date),
                                field<I64>("mrp", Required, &B::mrp),
                                field<I64>("sale", Required, &B::sale),
                                field<Opt<I64>>("cost", Optional, &B::cost),
                                field<I64>("qty_units", Required, &B::qty_units),
                                field<I64>("version", Required, &B::version),
                                field<I64>("created_at", Required, &B::created_at)}};
  return s;
}

template <>
const RecordSpec<storage::StockMove>& WireRecord<storage::StockMove>::layout() {
  using S = storage::StockMove;
  static const RecordSpec<S> s{"StockMove",
                               {field<Id>("id", Required, &S::id),
                                field<I64>("at", Required, &S::at),
                                field<Id>("batch_id", Required, &S::batch_id),
                                field<Text>("batch_no", Required, &S::batch_no),
                                field<Enum<storage::StockMoveKind>>("kind", Required, &S::kind),
                                field<I64>("qty_units", Required, &S::qty_units),
                                field<I64>("balance_after", Required, &S::balance_after),
                                field<Text>("reason", Required, &S::reason),
                                field<Opt<Text>>("by_name", Optional, &S::by_name),
                                field<Opt<Text>>("ref_entity", Optional, &S::ref_entity),
                                field<Opt<Text>>("ref_id", Optional, &S::ref_id)}};
  return s;
}

template <>
const RecordSpec<storage::StockSummary>& WireRecord<storage::StockSummary>::layout() {
  using S = storage::StockSummary;
  static const RecordSpec<S> s{"StockSummary",
                               {field<I64>("medicines", Required, &S::medicines),
                                field<I64>("low", Required, &S::low),
                                field<I64>("out", Required, &S::out),
                                field<I64>("expiring", Required, &S::expiring),
                                field<I64>("expired", Required, &S::expired),
                                field<Opt<I64>>("value_cost", Optional, &S::value_cost),
                                field<I64>("value_mrp", Required, &S::value_mrp)}};
  return s;
}

template <>
const RecordSpec<MedicinePage>& WireRecord<MedicinePage>::layout() {
  static const RecordSpec<MedicinePage> s{
      "MedicinePage",
      {field<ListOf<Rec<storage::Medicine>>>("rows", Required, &MedicinePage::rows),
       field<I64>("total", Required, &MedicinePage::total)}};
  return s;
}

template <>
const RecordSpec<MedicineDetail>& WireRecord<MedicineDetail>::layout() {
  using D = MedicineDetail;
  static const RecordSpec<D> s{"MedicineDetail",
                               {field<Rec<storage::Medicine>>("medicine", Required, &D::medicine),
                                field<ListOf<Rec<storage::Batch>>>("batches", Required, &D::batches),
                                field<ListOf<Rec<storage::StockMove>>>("moves", Required, &D::moves),
                                field<Flag>("can_change_pack", Required, &D::can_change_pack),
                                field<Text>("today", Required, &D::today)}};
  return s;
}

template <>
const RecordSpec<MedicineQuery>& WireRecord<MedicineQuery>::layout() {
  using Q = MedicineQuery;
  static const RecordSpec<Q> s{"MedicineQuery",
                               {field<Text>("q", Required, &Q::q),
                                field<Enum<StockFilter>>("filter", Required, &Q::filter),
                                field<Opt<Enum<domain::Schedule>>>("schedule", Optional, &Q::schedule),
                                field<I64>("limit", Required, &Q::limit),
                                field<I64>("offset", Required, &Q::offset)}};
  return s;
}

template <>
const RecordSpec<OpeningStockInput>& WireRecord<OpeningStockInput>::layout() {
  using O = OpeningStockInput;
  static const RecordSpec<O> s{"OpeningStockInput",
                               {field<Id>("medicine_id", Required, &O::medicine_id),
                                field<Text>("batch_no", Required, &O::batch_no),
                                field<Text>("expiry", Required, &O::expiry),
                                field<Opt<Text>>("mfg_date", Optional, &O::mfg_date),
                                field<U64>("mrp", Required, &O::mrp),
                                field<Opt<U64>>("sale", Optional, &O::sale),
                                field<Opt<U64>>("cost", Optional, &O::cost),
                                field<U64>("packs", Required, &O::packs),
                                field<U64>("loose", Required, &O::loose)}};
  return s;
}

template <>
const RecordSpec<AdjustInput>& WireRecord<AdjustInput>::layout() {
  using A = AdjustInput;
  static const RecordSpec<A> s{"AdjustInput",
                               {field<Id>("batch_id", Required, &A::batch_id),
                                field<Enum<AdjustKind>>("kind", Required, &A::kind),
                                field<I64>("qty_units", Required, &A::qty_units),
                                field<Text>("reason", Required, &A::reason)}};
  return s;
}

template <>
const RecordSpec<BatchInput>& WireRecord<BatchInput>::layout() {
  using B = BatchInput;
  static const RecordSpec<B> s{"BatchInput",
                               {field<Id>("batch_id", Required, &B::batch_id),
                                field<I64>("version", Required, &B::version),
                                field<Text>("batch_no", Required, &B::batch_no),
                                field<Text>("expiry", Required, &B::expiry),
                                field<Opt<Text>>("mfg_date", Optional, &B::mfg_date),
                                field<I64>("mrp", Required, &B::mrp),
                                field<I64>("sale", Required, &B::sale),
                                field<Opt<I64>>("cost", Optional, &B::cost)}};
  return s;
}

template <>
const RecordSpec<ListMedicinesArgs>& WireRecord<ListMedicinesArgs>::layout() {
  static const RecordSpec<ListMedicinesArgs> s{
      "ListMedicinesArgs", {field<Rec<MedicineQuery>>("query", Required, &ListMedicinesArgs::query)}};
  return s;
}

template <>
const RecordSpec<MedicineIdArgs>& WireRecord<MedicineIdArgs>::layout() {
  static const RecordSpec<MedicineIdArgs> s{"MedicineIdArgs", {field<Id>("id", Required, &MedicineIdArgs::id)}};
  return s;
}

template <>
const RecordSpec<SaveMedicineArgs>& WireRecord<SaveMedicineArgs>::layout() {
  static const RecordSpec<SaveMedicineArgs> s{
      "SaveMedicineArgs",
      {field<Opt<Key>>("id", Optional, &SaveMedicineArgs::id),
       field<Rec<MedicineFields>>("input", Required, &SaveMedicineArgs::input)}};
  return s;
}

template <>
const RecordSpec<SetMedicineActiveArgs>& WireRecord<SetMedicineActiveArgs>::layout() {
  using S = SetMedicineActiveArgs;
  static const RecordSpec<S> s{"SetMedicineActiveArgs",
                               {field<Id>("id", Required, &S::id),
                                field<I64>("version", Required, &S::version),
                                field<Flag>("active", Required, &S::active)}};
  return s;
}

template <>
const RecordSpec<OpeningStockArgs>& WireRecord<OpeningStockArgs>::layout() {
  static const RecordSpec<OpeningStockArgs> s{
      "OpeningStockArgs", {field<Rec<OpeningStockInput>>("input", Required, &OpeningStockArgs::input)}};
  return s;
}

template <>
const RecordSpec<AdjustStockArgs>& WireRecord<AdjustStockArgs>::layout() {
  static const RecordSpec<AdjustStockArgs> s{
      "AdjustStockArgs", {field<Rec<AdjustInput>>("input", Required, &AdjustStockArgs::input)}};
  return s;
}

template <>
const RecordSpec<UpdateBatchArgs>& WireRecord<UpdateBatchArgs>::layout() {
  static const RecordSpec<UpdateBatchArgs> s{
      "UpdateBatchArgs", {field<Rec<BatchInput>>("input", Required, &UpdateBatchArgs::input)}};
  return s;
}

template <>
const RecordSpec<StarterEntry>& WireRecord<StarterEntry>::layout() {
  using E = StarterEntry;
  static const RecordSpec<E> s{"StarterEntry",
                               {field<I64>("index", Required, &E::index),
                                field<Text>("name", Required, &E::name),
                                field<Text>("salt", Required, &E::salt),
                                field<Text>("manufacturer", Required, &E::manufacturer),
                                field<Text>("pack_label", Required, &E::pack_label),
                                field<Text>("category", Required, &E::category),
                                field<Enum<domain::Schedule>>("schedule", Required, &E::schedule),
                                field<U32>("gst_rate_bp", Required, &E::gst_rate_bp),
                                field<Flag>("present", Required, &E::present)}};
  return s;
}

template <>
const RecordSpec<AddStarterArgs>& WireRecord<AddStarterArgs>::layout() {
  static const RecordSpec<AddStarterArgs> s{"AddStarterArgs",
                                            {field<ListOf<U32>>("picks", Required, &AddStarterArgs::picks)}};
  return s;
}

template <>
const RecordSpec<StarterAdded>& WireRecord<StarterAdded>::layout() {
  using A = StarterAdded;
  static const RecordSpec<A> s{"StarterAdded",
                               {field<I64>("added", Required, &A::added), field<I64>("skipped", Required, &A::skipped)}};
  return s;
}

}  // namespace rv::app::wire
