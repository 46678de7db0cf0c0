/*
 * Lists, for each record that prescription-order commands take or answer with, the field names on
 * the wire, their kinds and whether they may be missing. Each layout ties a name to a member
 * through a member pointer, and a record inside another is handled by its own layout: the detail
 * contains order and lines, both bill starts contain RepeatLine, create and update contain
 * RxInput. The quoted names and, for records sent as arrays, the field order are the format that
 * senders rely on; renaming a C++ member alone changes nothing there.
 */
#include "app/rx_orders/rx_order_wire.hpp"

#include "app/medicines/medicine_wire.hpp"
#include "app/sales/bill_input.hpp"

namespace rv::app::wire {

// The optional fields are those an order can lack, such as sale_id, which is empty until a bill
// delivers the order and again after that bill is cancelled. hold_reason is different: it is
// always sent, and an empty text means there is none. `lines` and `packed` are counts here, for
// example 3 and 2 when one medicine is still to be ticked.
template <>
const RecordSpec<RxOrder>& WireRecord<RxOrder>::layout() {
  using O = RxOrder;
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. C++ runs this initialisation once even if several threads arrive together. The other
  // layouts here work the same way.
  static const RecordSpec<O> s{"RxOrder",
                               {
                                   field<Id>("id", kRequired, &O::id),
                                   field<I64>("version", kRequired, &O::version),
                                   field<I64>("created_at", kRequired, &O::created_at),
                                   field<Opt<Text>>("by_name", kOptional, &O::by_name),
                                   field<Text>("order_no", kRequired, &O::order_no),
                                   field<Id>("bill_request_id", kRequired, &O::bill_request_id),
                                   field<Enum<RxSource>>("source", kRequired, &O::source),
                                   field<Enum<RxStatus>>("status", kRequired, &O::status),
                                   field<I64>("status_at", kRequired, &O::status_at),
                                   field<Opt<Id>>("customer_id", kOptional, &O::customer_id),
                                   field<Text>("customer_name", kRequired, &O::customer_name),
                                   field<Text>("customer_phone", kRequired, &O::customer_phone),
                                   field<Text>("address", kRequired, &O::address),
                                   field<Text>("patient_name", kRequired, &O::patient_name),
                                   field<Text>("prescriber_name", kRequired, &O::prescriber_name),
                                   field<Enum<Delivery>>("delivery", kRequired, &O::delivery),
                                   field<Text>("due_by", kRequired, &O::due_by),
                                   field<Text>("note", kRequired, &O::note),
                                   field<Text>("hold_reason", kRequired, &O::hold_reason),
                                   field<Opt<Text>>("cancel_reason", kOptional, &O::cancel_reason),
                                   field<Opt<Id>>("sale_id", kOptional, &O::sale_id),
                                   field<Opt<Text>>("bill_no", kOptional, &O::bill_no),
                                   field<Opt<I64>>("bill_total", kOptional, &O::bill_total),
                                   field<I64>("lines", kRequired, &O::lines),
                                   field<I64>("packed", kRequired, &O::packed),
                                   field<I64>("photos", kRequired, &O::photos),
                                   field<I64>("est_total", kRequired, &O::est_total),
                               }};
  return s;
}

// `id` is what a tick must name, and an edit of the order replaces its lines, so a client has to
// take ids from the latest detail. `packed` is a yes or no for this one line, while the field of
// that name in RxOrder is a number.
template <>
const RecordSpec<RxOrderLine>& WireRecord<RxOrderLine>::layout() {
  using L = RxOrderLine;
  static const RecordSpec<L> s{"RxOrderLine",
                               {
                                   field<Id>("id", kRequired, &L::id),
                                   field<I64>("position", kRequired, &L::position),
                                   field<Id>("medicine_id", kRequired, &L::medicine_id),
                                   field<Text>("name", kRequired, &L::name),
                                   field<I64>("units", kRequired, &L::units),
                                   field<Flag>("packed", kRequired, &L::packed),
                                   field<Text>("note", kRequired, &L::note),
                                   field<I64>("pack_size", kRequired, &L::pack_size),
                                   field<Text>("pack_unit", kRequired, &L::pack_unit),
                                   field<Text>("loose_unit", kRequired, &L::loose_unit),
                                   field<Text>("barcode", kRequired, &L::barcode),
                                   field<Text>("rack", kRequired, &L::rack),
                                   field<I64>("stock_units", kRequired, &L::stock_units),
                               }};
  return s;
}

// `lines` appears on two levels: inside `order` it is the count, here it is the list itself. An
// order taken without lines has the count 0 and an empty list.
template <>
const RecordSpec<RxOrderDetail>& WireRecord<RxOrderDetail>::layout() {
  static const RecordSpec<RxOrderDetail> s{
      "RxOrderDetail",
      {
          field<Rec<RxOrder>>("order", kRequired, &RxOrderDetail::order),
          field<ListOf<Rec<RxOrderLine>>>("lines", kRequired, &RxOrderDetail::lines),
      }};
  return s;
}

// Holds just what a user may fill in. Id, version and status are absent: the first two travel in
// the arguments around it, and the status changes through moves, ticks and billing. Adding or
// removing a field changes the length of the array form.
template <>
const RecordSpec<RxInput>& WireRecord<RxInput>::layout() {
  using I = RxInput;
  // A defaulted text that is left out arrives as empty, so the code behind it cannot tell "not
  // sent" from "sent empty".
  static const RecordSpec<I> s{"RxInput",
                               {
                                   field<Enum<RxSource>>("source", kRequired, &I::source),
                                   field<Opt<Id>>("customer_id", kOptional, &I::customer_id),
                                   field<Text>("customer_name", kDefaulted, &I::customer_name),
                                   field<Text>("customer_phone", kDefaulted, &I::customer_phone),
                                   field<Text>("address", kDefaulted, &I::address),
                                   field<Text>("patient_name", kDefaulted, &I::patient_name),
                                   field<Text>("prescriber_name", kDefaulted, &I::prescriber_name),
                                   field<Enum<Delivery>>("delivery", kRequired, &I::delivery),
                                   field<Text>("due_by", kDefaulted, &I::due_by),
                                   field<Text>("note", kDefaulted, &I::note),
                                   field<ListOf<Rec<RxLineInput>>>("lines", kRequired, &I::lines),
                               }};
  return s;
}

// Carries the whole medicine record, whose layout belongs to the medicines' wire code, so a field
// added there shows up in both bill starts as well.
template <>
const RecordSpec<RepeatLine>& WireRecord<RepeatLine>::layout() {
  static const RecordSpec<RepeatLine> s{"RepeatLine",
                                        {
                                            field<Rec<storage::Medicine>>("medicine", kRequired, &RepeatLine::medicine),
                                            field<I64>("units", kRequired, &RepeatLine::units),
                                        }};
  return s;
}

// The bill has to be posted under this bill_request_id, or the order is not delivered by it. The
// id is not fixed for the order's life: cancelling the bill gives the order a new one, so a start
// fetched earlier must not be reused. `skipped` is required, so nothing skipped is an empty list,
// not a missing field.
template <>
const RecordSpec<RxBillStart>& WireRecord<RxBillStart>::layout() {
  using B = RxBillStart;
  static const RecordSpec<B> s{"RxBillStart",
                               {
                                   field<Id>("bill_request_id", kRequired, &B::bill_request_id),
                                   field<Rec<storage::BillParty>>("party", kRequired, &B::party),
                                   field<ListOf<Rec<RepeatLine>>>("lines", kRequired, &B::lines),
                                   field<ListOf<Text>>("skipped", kRequired, &B::skipped),
                               }};
  return s;
}

// Unlike RxBillStart this has no request id and no party: it describes a past bill, and nothing in
// it ties the next bill to an order.
template <>
const RecordSpec<RepeatBill>& WireRecord<RepeatBill>::layout() {
  using B = RepeatBill;
  static const RecordSpec<B> s{"RepeatBill",
                               {
                                   field<Text>("bill_no", kRequired, &B::bill_no),
                                   field<Text>("bill_date", kRequired, &B::bill_date),
                                   field<ListOf<Rec<RepeatLine>>>("lines", kRequired, &B::lines),
                                   field<ListOf<Text>>("skipped", kRequired, &B::skipped),
                               }};
  return s;
}

// No version goes with the id, so a command taking only this cannot notice that the order changed
// since the caller read it.
template <>
const RecordSpec<RxOrderIdArgs>& WireRecord<RxOrderIdArgs>::layout() {
  static const RecordSpec<RxOrderIdArgs> s{"RxOrderIdArgs", {field<Id>("id", kRequired, &RxOrderIdArgs::id)}};
  return s;
}

// The caller supplies request_id; the order's own id and number are not part of the arguments and
// come back in the answer.
template <>
const RecordSpec<CreateRxArgs>& WireRecord<CreateRxArgs>::layout() {
  static const RecordSpec<CreateRxArgs> s{"CreateRxArgs",
                                          {
                                              field<Id>("request_id", kRequired, &CreateRxArgs::request_id),
                                              field<Rec<RxInput>>("input", kRequired, &CreateRxArgs::input),
                                          }};
  return s;
}

// `version` is the one the caller last read, and `input` is the complete order, not a list of
// changes. A text left out of it reads as empty, not as "keep the old one", so a client has to
// send back the fields it did not touch.
template <>
const RecordSpec<UpdateRxArgs>& WireRecord<UpdateRxArgs>::layout() {
  static const RecordSpec<UpdateRxArgs> s{"UpdateRxArgs",
                                          {
                                              field<Id>("id", kRequired, &UpdateRxArgs::id),
                                              field<I64>("version", kRequired, &UpdateRxArgs::version),
                                              field<Rec<RxInput>>("input", kRequired, &UpdateRxArgs::input),
                                          }};
  return s;
}

// `reason` is required even for moves that need none; such a move sends an empty text. `to`
// accepts every state name, delivered included: refusing that is the work of rx_move_rule, not of
// the reader.
template <>
const RecordSpec<MoveRxArgs>& WireRecord<MoveRxArgs>::layout() {
  static const RecordSpec<MoveRxArgs> s{"MoveRxArgs",
                                        {
                                            field<Id>("id", kRequired, &MoveRxArgs::id),
                                            field<I64>("version", kRequired, &MoveRxArgs::version),
                                            field<Enum<RxStatus>>("to", kRequired, &MoveRxArgs::to),
                                            field<Text>("reason", kRequired, &MoveRxArgs::reason),
                                        }};
  return s;
}

// There is no order id, since the order is found through the line, and no version, since ticks do
// not check one. The wanted state is sent instead of a toggle, so the same request sent twice
// leaves the line as the first one did.
template <>
const RecordSpec<PackRxLineArgs>& WireRecord<PackRxLineArgs>::layout() {
  static const RecordSpec<PackRxLineArgs> s{"PackRxLineArgs",
                                            {
                                                field<Id>("line_id", kRequired, &PackRxLineArgs::line_id),
                                                field<Flag>("packed", kRequired, &PackRxLineArgs::packed),
                                            }};
  return s;
}

// Required here but optional on an order: an order taken with just a name and a phone number has
// no customer id to ask with.
template <>
const RecordSpec<RepeatBillArgs>& WireRecord<RepeatBillArgs>::layout() {
  static const RecordSpec<RepeatBillArgs> s{
      "RepeatBillArgs", {field<Id>("customer_id", kRequired, &RepeatBillArgs::customer_id)}};
  return s;
}

}  // namespace rv::app::wire
