/*
 * Maps purchase records to keyed JSON objects by pairing each key with a pointer to the member
 * behind it. A table is built on the first call of its layout(), kept in a function-local static
 * and handed out by const reference, so later calls share it. Records nest: a detail holds the
 * bill and its lines, a page holds rows, and a command's arguments hold an input or query record.
 * Entries stand in the order in which keys are written, so their texts and order are a contract
 * with whoever reads the JSON. A struct member without an entry here stays off the wire.
 */
#include "app/purchases/purchase_wire.hpp"

#include "app/purchases/purchase_return_wire.hpp"
#include "app/purchases/supplier_wire.hpp"
#include "app/wire/result_fields.hpp"
#include "app/wire/wire_enums.hpp"
#include "app/wire/writer.hpp"

namespace rv::app::wire {

// C++ wants an explicit specialization declared before any use that would instantiate it, so each
// layout defined here is also declared in the header. A new record needs both. The _bp members are
// basis points: a gst_bp of 1200 is 12%, or 300 on a taxable 2500.
template <>
const RecordSpec<storage::LastBuy>& WireRecord<storage::LastBuy>::layout() {
  using B = storage::LastBuy;
  // Initialising a local static is thread-safe in C++, and the table is const afterwards, so
  // concurrent callers can share the returned reference until the program ends.
  static const RecordSpec<B> s{"LastBuy",
                               {answer("rate", &B::rate), answer("discount_bp", &B::discount_bp),
                                answer("gst_bp", &B::gst_bp), answer("mrp", &B::mrp),
                                answer("supplier_name", &B::supplier_name), answer("date", &B::date)}};
  return s;
}

template <>
const RecordSpec<PurchaseQuoteLineResult>& WireRecord<PurchaseQuoteLineResult>::layout() {
  using L = PurchaseQuoteLineResult;
  // The record name is a literal and differs from the C++ type's name, so renaming the struct
  // leaves it as it is. last_buy is written as null when the optional is empty, and warnings as []
  // when there are none; both keys stay in place.
  static const RecordSpec<L> s{
      "PurchaseQuoteLine",
      {answer("name", &L::name), answer("pack_size", &L::pack_size), answer("pack_label", &L::pack_label),
       answer("units", &L::units), answer("gst_bp", &L::gst_bp), answer("calc", &L::calc),
       answer("cost", &L::cost), answer("sale", &L::sale), answer("margin_bp", &L::margin_bp),
       answer("adds_to_batch", &L::adds_to_batch), answer("last_buy", &L::last_buy),
       answer("warnings", &L::warnings)}};
  return s;
}

// Warnings exist on two levels: those about one medicine sit in its line, those about the whole
// bill sit here. exact is written next to totals, although totals carries an exact of its own.
template <>
const RecordSpec<PurchaseQuoteView>& WireRecord<PurchaseQuoteView>::layout() {
  using Q = PurchaseQuoteView;
  static const RecordSpec<Q> s{"PurchaseQuoteView",
                               {answer("supply", &Q::supply), answer("lines", &Q::lines),
                                answer("totals", &Q::totals), answer("exact", &Q::exact),
                                answer("warnings", &Q::warnings)}};
  return s;
}

// A bill without a purchase order still writes po_id and po_no, as null, so the set of keys does
// not depend on the bill's state. The supplier's name, GSTIN and state here are the bill's own
// members, apart from the supplier record that PurchaseDetail adds.
template <>
const RecordSpec<storage::Purchase>& WireRecord<storage::Purchase>::layout() {
  using P = storage::Purchase;
  static const RecordSpec<P> s{
      "Purchase",
      {answer("id", &P::id), answer("version", &P::version), answer("created_at", &P::created_at),
       answer("by_name", &P::by_name), answer("grn_no", &P::grn_no), answer("received_date", &P::received_date),
       answer("supplier_id", &P::supplier_id), answer("supplier_name", &P::supplier_name),
       answer("supplier_gstin", &P::supplier_gstin), answer("supplier_state", &P::supplier_state),
       answer("invoice_no", &P::invoice_no), answer("invoice_date", &P::invoice_date),
       answer("supply", &P::supply), answer("totals", &P::totals), answer("note", &P::note),
       answer("status", &P::status), answer("cancel_reason", &P::cancel_reason),
       answer("cancelled_at", &P::cancelled_at), answer("po_id", &P::po_id), answer("po_no", &P::po_no)}};
  return s;
}

// Quantities come in two measures: qty counts packs and units counts single pieces, so a qty of 1
// with a pack_size of 15 goes with 15 units. Keep the two apart when adding a key.
template <>
const RecordSpec<storage::PurchaseLine>& WireRecord<storage::PurchaseLine>::layout() {
  using L = storage::PurchaseLine;
  static const RecordSpec<L> s{
      "PurchaseLine",
      {answer("id", &L::id), answer("position", &L::position), answer("medicine_id", &L::medicine_id),
       answer("batch_id", &L::batch_id), answer("name", &L::name), answer("hsn", &L::hsn),
       answer("pack_size", &L::pack_size), answer("batch_no", &L::batch_no), answer("expiry", &L::expiry),
       answer("mrp", &L::mrp), answer("qty", &L::qty), answer("free", &L::free), answer("units", &L::units),
       answer("rate", &L::rate), answer("discount_bp", &L::discount_bp), answer("gst_bp", &L::gst_bp),
       answer("calc", &L::calc), answer("cost", &L::cost), answer("returned_units", &L::returned_units)}};
  return s;
}

// The bill is nested under its own key instead of being spread into this object, so the two
// records can grow without key clashes. cancel_blocked carries the reason as text, not a flag.
template <>
const RecordSpec<PurchaseDetail>& WireRecord<PurchaseDetail>::layout() {
  using D = PurchaseDetail;
  static const RecordSpec<D> s{
      "PurchaseDetail",
      {answer("purchase", &D::purchase), answer("lines", &D::lines), answer("supplier", &D::supplier),
       answer("due", &D::due), answer("due_date", &D::due_date), answer("overdue", &D::overdue),
       answer("cancel_blocked", &D::cancel_blocked), answer("returns", &D::returns)}};
  return s;
}

// The kind in field<> says how a value is read: Rec nests another record's layout, ListOf repeats
// it and Opt allows for no value. With Opt, a missing invoice_total stays distinct from a total of
// 0. invoice_date is plain Text, so this table alone does not establish that it is a real date.
template <>
const RecordSpec<PurchaseInput>& WireRecord<PurchaseInput>::layout() {
  using R = PurchaseInput;
  static const RecordSpec<R> s{
      "PurchaseInput",
      {
          field<Id>("request_id", kRequired, &R::request_id),
          field<Id>("supplier_id", kRequired, &R::supplier_id),
          field<Text>("invoice_no", kRequired, &R::invoice_no),
          field<Text>("invoice_date", kRequired, &R::invoice_date),
          field<Opt<I64>>("invoice_total", kOptional, &R::invoice_total),
          field<ListOf<Rec<PurchaseLineInput>>>("lines", kRequired, &R::lines),
          field<Text>("note", kDefaulted, &R::note),
          field<Opt<Rec<PaidNow>>>("paid", kOptional, &R::paid),
          field<Opt<Id>>("po_id", kOptional, &R::po_id),
      }};
  return s;
}

// The kDefaulted keys have no Opt, so later code cannot tell a key left out from one sent with the
// default value. The kOptional filters can be told apart from any real id or status. limit and
// offset are unsigned, which leaves no form for a negative page start.
template <>
const RecordSpec<PurchaseQuery>& WireRecord<PurchaseQuery>::layout() {
  using R = PurchaseQuery;
  static const RecordSpec<R> s{
      "PurchaseQuery",
      {
          field<Text>("q", kDefaulted, &R::q),
          field<Text>("from", kDefaulted, &R::from),
          field<Text>("to", kDefaulted, &R::to),
          field<Opt<Id>>("supplier_id", kOptional, &R::supplier_id),
          field<Opt<Id>>("po_id", kOptional, &R::po_id),
          field<Opt<Enum<DocStatus>>>("status", kOptional, &R::status),
          field<U64>("limit", kDefaulted, &R::limit),
          field<U64>("offset", kDefaulted, &R::offset),
      }};
  return s;
}

// A row is flat, with single figures for total and due where the full bill nests its totals.
// by_name is the one member that may have no value.
template <>
const RecordSpec<storage::PurchaseListRow>& WireRecord<storage::PurchaseListRow>::layout() {
  using R = storage::PurchaseListRow;
  static const RecordSpec<R> s{
      "PurchaseListRow",
      {
          field<Id>("id", kRequired, &R::id),
          field<Text>("grn_no", kRequired, &R::grn_no),
          field<Text>("received_date", kRequired, &R::received_date),
          field<Id>("supplier_id", kRequired, &R::supplier_id),
          field<Text>("supplier_name", kRequired, &R::supplier_name),
          field<Text>("invoice_no", kRequired, &R::invoice_no),
          field<Text>("invoice_date", kRequired, &R::invoice_date),
          field<I64>("items", kRequired, &R::items),
          field<I64>("total", kRequired, &R::total),
          field<Enum<DocStatus>>("status", kRequired, &R::status),
          field<Opt<Text>>("by_name", kOptional, &R::by_name),
          field<I64>("due", kRequired, &R::due),
          field<Text>("due_date", kRequired, &R::due_date),
      }};
  return s;
}

// total and amount are the page's own members; nothing here derives them from rows, so whoever
// fills the page must set them.
template <>
const RecordSpec<storage::PurchaseListPage>& WireRecord<storage::PurchaseListPage>::layout() {
  using R = storage::PurchaseListPage;
  static const RecordSpec<R> s{
      "PurchaseListPage",
      {
          field<ListOf<Rec<storage::PurchaseListRow>>>("rows", kRequired, &R::rows),
          field<I64>("total", kRequired, &R::total),
          field<I64>("amount", kRequired, &R::amount),
      }};
  return s;
}

template <>
const RecordSpec<PurchaseArgs>& WireRecord<PurchaseArgs>::layout() {
  static const RecordSpec<PurchaseArgs> s{
      "PurchaseArgs", {field<Rec<PurchaseInput>>("input", kRequired, &PurchaseArgs::input)}};
  return s;
}

// The query key itself is required, although everything inside PurchaseQuery is defaulted or
// optional. A list without filters is therefore asked for with an empty object under query.
template <>
const RecordSpec<ListPurchasesArgs>& WireRecord<ListPurchasesArgs>::layout() {
  static const RecordSpec<ListPurchasesArgs> s{
      "ListPurchasesArgs",
      {field<Rec<PurchaseQuery>>("query", kRequired, &ListPurchasesArgs::query)}};
  return s;
}

template <>
const RecordSpec<PurchaseIdArgs>& WireRecord<PurchaseIdArgs>::layout() {
  static const RecordSpec<PurchaseIdArgs> s{"PurchaseIdArgs",
                                            {field<Id>("id", kRequired, &PurchaseIdArgs::id)}};
  return s;
}

// version uses the same key as in the Purchase layout, so a client can send back the number it
// read with the bill.
template <>
const RecordSpec<CancelPurchaseArgs>& WireRecord<CancelPurchaseArgs>::layout() {
  using R = CancelPurchaseArgs;
  static const RecordSpec<R> s{"CancelPurchaseArgs",
                               {
                                   field<Id>("id", kRequired, &R::id),
                                   field<I64>("version", kRequired, &R::version),
                                   field<Text>("reason", kRequired, &R::reason),
                               }};
  return s;
}

}  // namespace rv::app::wire
