/*
 * Maps the purchase order structs to named wire fields, one layout per struct. A layout ties a
 * wire name and a wire type to a member and says whether the field must be present, may be absent
 * or falls back to a default. Records nest by type: SavePoArgs holds a PoInput, which holds its
 * lines, and PoDetail and PoPage both reuse the PurchaseOrder layout. Each layout is a
 * function-local static shared by all calls, so the returned reference stays valid after the call.
 */
#include "app/purchases/po_wire.hpp"

#include "app/medicines/medicine_wire.hpp"
#include "app/purchases/supplier_wire.hpp"
#include "app/settings/shop_settings.hpp"
#include "app/wire/id_version.hpp"
#include "app/wire/wire_enums.hpp"

namespace rv::app::wire {

// The strings are the names used on the wire: renaming a member leaves them alone, while changing
// a string breaks whoever sends or reads it. sent_at is optional because an order not yet sent has
// no such time.
template <>
const RecordSpec<storage::PurchaseOrder>& WireRecord<storage::PurchaseOrder>::layout() {
  using R = storage::PurchaseOrder;
  // Built on the first call, and only once even when several threads arrive together; later calls
  // return the same object.
  static const RecordSpec<R> s{
      "PurchaseOrder",
      {
          field<Id>("id", kRequired, &R::id),
          field<I64>("version", kRequired, &R::version),
          field<I64>("created_at", kRequired, &R::created_at),
          field<Opt<Text>>("by_name", kOptional, &R::by_name),
          field<Text>("po_no", kRequired, &R::po_no),
          field<Text>("order_date", kRequired, &R::order_date),
          field<Id>("supplier_id", kRequired, &R::supplier_id),
          field<Text>("supplier_name", kRequired, &R::supplier_name),
          field<Enum<PoStatus>>("status", kRequired, &R::status),
          field<I64>("est_total", kRequired, &R::est_total),
          field<Text>("note", kRequired, &R::note),
          field<Opt<I64>>("sent_at", kOptional, &R::sent_at),
          field<Opt<Text>>("closed_reason", kOptional, &R::closed_reason),
          field<I64>("items", kRequired, &R::items),
          field<I64>("bills", kRequired, &R::bills),
      }};
  return s;
}

// qty is what was ordered and received what has come in, sent side by side. No field carries the
// rest: with qty 10 and received 4, the reader works out the 6 still due.
template <>
const RecordSpec<storage::PurchaseOrderLine>& WireRecord<storage::PurchaseOrderLine>::layout() {
  using R = storage::PurchaseOrderLine;
  static const RecordSpec<R> s{
      "PurchaseOrderLine",
      {
          field<Id>("id", kRequired, &R::id),
          field<I64>("position", kRequired, &R::position),
          field<Id>("medicine_id", kRequired, &R::medicine_id),
          field<Text>("name", kRequired, &R::name),
          field<Text>("pack_label", kRequired, &R::pack_label),
          field<I64>("qty", kRequired, &R::qty),
          field<I64>("rate", kRequired, &R::rate),
          field<I64>("received", kRequired, &R::received),
      }};
  return s;
}

// Carries the order together with its lines, medicines, supplier and shop in one answer. All parts
// are required, so a list with nothing in it still has to be there as an empty list.
template <>
const RecordSpec<PoDetail>& WireRecord<PoDetail>::layout() {
  using R = PoDetail;
  static const RecordSpec<R> s{
      "PoDetail",
      {
          field<Rec<storage::PurchaseOrder>>("po", kRequired, &R::po),
          field<ListOf<Rec<storage::PurchaseOrderLine>>>("lines", kRequired, &R::lines),
          field<ListOf<Rec<storage::Medicine>>>("medicines", kRequired, &R::medicines),
          field<Rec<storage::Supplier>>("supplier", kRequired, &R::supplier),
          field<Rec<ShopSettings>>("shop", kRequired, &R::shop),
          field<Flag>("editable", kRequired, &R::editable),
      }};
  return s;
}

// Rows use the full PurchaseOrder layout, so a field added there shows up in the list as well as
// in the detail.
template <>
const RecordSpec<storage::PoPage>& WireRecord<storage::PoPage>::layout() {
  using R = storage::PoPage;
  static const RecordSpec<R> s{"PoPage",
                               {
                                   field<ListOf<Rec<storage::PurchaseOrder>>>("rows", kRequired, &R::rows),
                                   field<I64>("total", kRequired, &R::total),
                               }};
  return s;
}

// Every field here is kDefaulted, so a caller names only the ones it wants to set. supplier_id is
// an Opt as well, which lets a query go without a supplier.
template <>
const RecordSpec<storage::PoQuery>& WireRecord<storage::PoQuery>::layout() {
  using R = storage::PoQuery;
  static const RecordSpec<R> s{"PoQuery",
                               {
                                   field<Opt<Id>>("supplier_id", kDefaulted, &R::supplier_id),
                                   field<Flag>("live_only", kDefaulted, &R::live_only),
                                   field<Text>("q", kDefaulted, &R::q),
                                   field<I64>("limit", kDefaulted, &R::limit),
                                   field<I64>("offset", kDefaulted, &R::offset),
                               }};
  return s;
}

// Only note may be left out; the other three have no fallback.
template <>
const RecordSpec<PoInput>& WireRecord<PoInput>::layout() {
  using R = PoInput;
  static const RecordSpec<R> s{"PoInput",
                               {
                                   field<Id>("request_id", kRequired, &R::request_id),
                                   field<Id>("supplier_id", kRequired, &R::supplier_id),
                                   field<ListOf<Rec<PoLineInput>>>("lines", kRequired, &R::lines),
                                   field<Text>("note", kDefaulted, &R::note),
                               }};
  return s;
}

// Without id the save makes a new order. With it, id and version travel as one value, so an edit
// can't name an order and leave out its version.
template <>
const RecordSpec<SavePoArgs>& WireRecord<SavePoArgs>::layout() {
  static const RecordSpec<SavePoArgs> s{
      "SavePoArgs",
      {
          field<Opt<IdVersion<PoKey>>>("id", kOptional, &SavePoArgs::id),
          field<Rec<PoInput>>("input", kRequired, &SavePoArgs::input),
      }};
  return s;
}

template <>
const RecordSpec<PoIdArgs>& WireRecord<PoIdArgs>::layout() {
  static const RecordSpec<PoIdArgs> s{"PoIdArgs", {field<Id>("id", kRequired, &PoIdArgs::id)}};
  return s;
}

// The filter sits one level down, under "query". That record is required even though its own
// fields have defaults, so asking for the plain list takes an empty record, not a missing one.
template <>
const RecordSpec<ListPosArgs>& WireRecord<ListPosArgs>::layout() {
  static const RecordSpec<ListPosArgs> s{
      "ListPosArgs", {field<Rec<storage::PoQuery>>("query", kRequired, &ListPosArgs::query)}};
  return s;
}

// cancel is required, so the caller has to choose: a cancelled order can't be sent any more, a
// closed one still can.
template <>
const RecordSpec<ClosePoArgs>& WireRecord<ClosePoArgs>::layout() {
  using R = ClosePoArgs;
  static const RecordSpec<R> s{"ClosePoArgs",
                               {
                                   field<Id>("id", kRequired, &R::id),
                                   field<I64>("version", kRequired, &R::version),
                                   field<Flag>("cancel", kRequired, &R::cancel),
                                   field<Text>("reason", kRequired, &R::reason),
                               }};
  return s;
}

// whatsapp is false by default in the struct but required on the wire, so leaving it out isn't
// taken as a paper sending.
template <>
const RecordSpec<SendPoArgs>& WireRecord<SendPoArgs>::layout() {
  using R = SendPoArgs;
  static const RecordSpec<R> s{"SendPoArgs",
                               {
                                   field<Id>("id", kRequired, &R::id),
                                   field<Flag>("whatsapp", kRequired, &R::whatsapp),
                               }};
  return s;
}

}  // namespace rv::app::wire
