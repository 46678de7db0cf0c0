#include "app/medicines/medicine_wire.hpp"

#include "app/wire/result_fields.hpp"
#include "app/wire/writer.hpp"

namespace rv::storage {

void serialize_medicine(std::string& out, const Medicine& m) {
  app::wire::ObjectWriter o(out);
  o.field("id", m.id);
#define RV_WRITE_FIELD(kind, key) o.field(#key, m.fields.key);
  RV_MEDICINE_FIELDS(RV_WRITE_FIELD)
#undef RV_WRITE_FIELD
  o.field("active", m.active).field("version", m.version).field("stock_units", m.stock_units);
  o.field("nearest_expiry", m.nearest_expiry).field("mrp", m.mrp).field("sale", m.sale);
  o.close();
}

void serialize_stock_move(std::string& out, const StockMove& move) {
  app::wire::ObjectWriter o(out);
  o.field("id", move.id).field("at", move.at).field("batch_id", move.batch_id);
  o.field("batch_no", move.batch_no).field("kind", stock_move_kind_text(move.kind));
  o.field("qty_units", move.qty_units).field("balance_after", move.balance_after);
  o.field("reason", move.reason).field("by_name", move.by_name);
  o.field("ref_entity", move.ref_entity).field("ref_id", move.ref_id);
  o.close();
}

}  // namespace rv::storage

namespace rv::app {

std::string serialize_medicine_page(const MedicinePage& page) {
  std::string out;
  wire::ObjectWriter o(out);
  wire::write_array(o.key("rows"), page.rows, storage::serialize_medicine);
  o.field("total", page.total);
  o.close();
  return out;
}

std::string serialize_stock_summary(const storage::StockSummary& s) {
  std::string out;
  wire::ObjectWriter o(out);
  o.field("medicines", s.medicines).field("low", s.low).field("out", s.out);
  o.field("expiring", s.expiring).field("expired", s.expired);
  o.field("value_cost", s.value_cost).field("value_mrp", s.value_mrp);
  o.close();
  return out;
}

std::string serialize_medicine_detail(const MedicineDetail& d) {
  std::string out;
  wire::ObjectWriter o(out);
  storage::serialize_medicine(o.key("medicine"), d.medicine);
  serialize_batches_field(o, d.batches);
  wire::write_array(o.key("moves"), d.moves, storage::serialize_stock_move);
  o.field("can_change_pack", d.can_change_pack).field("today", d.today);
  o.close();
  return out;
}

}  // namespace rv::app

namespace rv::app::wire {

template <>
const RecordSpec<MedicineFields>& WireRecord<MedicineFields>::layout() {
  using F = MedicineFields;
  static const RecordSpec<F> s{"MedicineFields", {
#define RV_READ_FIELD(kind, key) field<kind>(#key, Presence::Required, &F::key),
      RV_MEDICINE_FIELDS(RV_READ_FIELD)
#undef RV_READ_FIELD
  }};
  return s;
}

template <>
const RecordSpec<MedicineQuery>& WireRecord<MedicineQuery>::layout() {
  using Q = MedicineQuery;
  static const RecordSpec<Q> s{"MedicineQuery",
                               {field<Text>("q", Presence::Required, &Q::q),
                                field<Enum<StockFilter>>("filter", Presence::Required, &Q::filter),
                                field<Opt<Enum<domain::Schedule>>>("schedule", Presence::Optional, &Q::schedule),
                                field<I64>("limit", Presence::Required, &Q::limit),
                                field<I64>("offset", Presence::Required, &Q::offset)}};
  return s;
}

template <>
const RecordSpec<OpeningStockInput>& WireRecord<OpeningStockInput>::layout() {
  using O = OpeningStockInput;
  static const RecordSpec<O> s{"OpeningStockInput",
                               {field<Id>("medicine_id", Presence::Required, &O::medicine_id),
                                field<Text>("batch_no", Presence::Required, &O::batch_no),
                                field<Text>("expiry", Presence::Required, &O::expiry),
                                field<Opt<Text>>("mfg_date", Presence::Optional, &O::mfg_date),
                                field<U64>("mrp", Presence::Required, &O::mrp),
                                field<Opt<U64>>("sale", Presence::Optional, &O::sale),
                                field<Opt<U64>>("cost", Presence::Optional, &O::cost),
                                field<U64>("packs", Presence::Required, &O::packs),
                                field<U64>("loose", Presence::Required, &O::loose)}};
  return s;
}

template <>
const RecordSpec<AdjustInput>& WireRecord<AdjustInput>::layout() {
  using A = AdjustInput;
  static const RecordSpec<A> s{"AdjustInput",
                               {field<Id>("batch_id", Presence::Required, &A::batch_id),
                                field<Enum<AdjustKind>>("kind", Presence::Required, &A::kind),
                                field<I64>("qty_units", Presence::Required, &A::qty_units),
                                field<Text>("reason", Presence::Required, &A::reason)}};
  return s;
}

template <>
const RecordSpec<BatchInput>& WireRecord<BatchInput>::layout() {
  using B = BatchInput;
  static const RecordSpec<B> s{"BatchInput",
                               {field<Id>("batch_id", Presence::Required, &B::batch_id),
                                field<I64>("version", Presence::Required, &B::version),
                                field<Text>("batch_no", Presence::Required, &B::batch_no),
                                field<Text>("expiry", Presence::Required, &B::expiry),
                                field<Opt<Text>>("mfg_date", Presence::Optional, &B::mfg_date),
                                field<I64>("mrp", Presence::Required, &B::mrp),
                                field<I64>("sale", Presence::Required, &B::sale),
                                field<Opt<I64>>("cost", Presence::Optional, &B::cost)}};
  return s;
}

}  // namespace rv::app::wire
