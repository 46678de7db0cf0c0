/*
 * Gives the reorder list's lines and its arguments their wire form, as tables of keys, kinds and
 * member pointers that are built once and then shared.
 */
#include "app/purchases/reorder_list_wire.hpp"

namespace rv::app::wire {

template <>
const RecordSpec<ReorderLine>& WireRecord<ReorderLine>::layout() {
  using R = ReorderLine;
  // The three last_ members are std::optional in ReorderLine, so they need Opt with kOptional; a
  // medicine without an earlier purchase has no value there. The other members are plain values
  // and are required.
  static const RecordSpec<R> s{
      "ReorderLine",
      {
          field<Id>("medicine_id", kRequired, &R::medicine_id),
          field<Text>("name", kRequired, &R::name),
          field<Text>("manufacturer", kRequired, &R::manufacturer),
          field<Text>("pack_label", kRequired, &R::pack_label),
          field<I64>("pack_size", kRequired, &R::pack_size),
          field<I64>("stock_units", kRequired, &R::stock_units),
          field<I64>("reorder_units", kRequired, &R::reorder_units),
          field<I64>("suggest_packs", kRequired, &R::suggest_packs),
          field<Opt<Id>>("last_supplier_id", kOptional, &R::last_supplier_id),
          field<Opt<Text>>("last_supplier", kOptional, &R::last_supplier),
          field<Opt<I64>>("last_rate", kOptional, &R::last_rate),
          field<I64>("on_order", kRequired, &R::on_order),
      }};
  return s;
}

// Without a supplier_id the list covers every supplier.
template <>
const RecordSpec<ReorderListArgs>& WireRecord<ReorderListArgs>::layout() {
  static const RecordSpec<ReorderListArgs> s{
      "ReorderListArgs",
      {field<Opt<Id>>("supplier_id", Presence::Optional, &ReorderListArgs::supplier_id)}};
  return s;
}

}  // namespace rv::app::wire
