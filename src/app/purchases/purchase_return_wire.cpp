/*
 * Maps debit-note structs to named JSON-style fields, one function-local static RecordSpec per
 * type, so that generic wire code can work from tables. Two kinds of entry appear: answer() takes
 * a key and a member pointer, while field<>() also spells out the wire type and whether the key is
 * required or defaulted. Layouts nest: an argument record holds an input or query record, and a
 * quote holds its lines. Keys are plain strings with no compile-time tie to member names, so
 * renaming a member leaves the wire unchanged, while editing a key changes what callers see.
 */
#include "app/purchases/purchase_return_wire.hpp"

#include "app/purchases/supplier_wire.hpp"
#include "app/wire/result_fields.hpp"
#include "app/wire/writer.hpp"
#include "app/wire/wire_enums.hpp"

namespace rv::app::wire {

// The lines entry is written out by hand because the quote holds storage::PurchaseReturnLine,
// whose own layout has ids and other columns that a quote must not send. The lambda narrows each
// line, and result_shape names the narrowed type, so the described shape and the written output
// have to be changed together.
template <>
const RecordSpec<PurchaseReturnQuoteView>& WireRecord<PurchaseReturnQuoteView>::layout() {
  using Q = PurchaseReturnQuoteView;
  // A quote's lines are not saved yet: only what the screen shows of each goes out.
  static const RecordSpec<Q> s{
      "PurchaseReturnQuoteView",
      {answer("supply", &Q::supply),
       {"lines", Presence::Required, {},
        [](std::string& out, const Q& quote) {
          // A quote with no lines skips the loop but still opens and closes the array, so the key
          // is present either way.
          ArrayWriter array(out);
          for (const storage::PurchaseReturnLine& l : quote.lines) {
            // The braces fill PurchaseReturnQuoteLine by position, in the order the header
            // declares its members. The first three are all strings, so swapping two of them would
            // still compile and would send, say, the batch number under "name".
            write_result(array.element(), PurchaseReturnQuoteLine{l.name, l.batch_no, l.expiry, l.units, l.calc});
          }
          // Closing comes after the loop because one array spans all the elements.
          array.close();
        },
        &result_shape<std::vector<PurchaseReturnQuoteLine>>},
       answer("totals", &Q::totals)}};
  // The reference stays valid after the return because s is static: it is built on the first call,
  // with thread-safe initialisation, and shared by later calls.
  return s;
}

// Serves the narrowed lines made in the quote's lambda. Showing one more value takes three edits:
// the struct in the header, the brace list in that lambda and an entry here.
template <>
const RecordSpec<PurchaseReturnQuoteLine>& WireRecord<PurchaseReturnQuoteLine>::layout() {
  using L = PurchaseReturnQuoteLine;
  static const RecordSpec<L> s{"PurchaseReturnQuoteLine",
                               {answer("name", &L::name), answer("batch_no", &L::batch_no),
                                answer("expiry", &L::expiry), answer("units", &L::units),
                                answer("calc", &L::calc)}};
  return s;
}

// The full saved line, including the ids that tie it to its bill line, bill, medicine and batch. A
// field added here does not reach quotes, which use the narrower type.
template <>
const RecordSpec<storage::PurchaseReturnLine>& WireRecord<storage::PurchaseReturnLine>::layout() {
  using L = storage::PurchaseReturnLine;
  static const RecordSpec<L> s{
      "PurchaseReturnLine",
      {answer("id", &L::id), answer("position", &L::position), answer("purchase_line_id", &L::purchase_line_id),
       answer("purchase_id", &L::purchase_id), answer("medicine_id", &L::medicine_id),
       answer("batch_id", &L::batch_id), answer("name", &L::name), answer("hsn", &L::hsn),
       answer("batch_no", &L::batch_no), answer("expiry", &L::expiry), answer("pack_size", &L::pack_size),
       answer("units", &L::units), answer("rate", &L::rate), answer("gst_bp", &L::gst_bp),
       answer("calc", &L::calc)}};
  return s;
}

template <>
const RecordSpec<PurchaseReturnDetail>& WireRecord<PurchaseReturnDetail>::layout() {
  using D = PurchaseReturnDetail;
  static const RecordSpec<D> s{"PurchaseReturnDetail",
                               {answer("ret", &D::ret), answer("lines", &D::lines),
                                answer("supplier", &D::supplier), answer("shop", &D::shop)}};
  return s;
}

template <>
const RecordSpec<storage::PurchaseReturnPage>& WireRecord<storage::PurchaseReturnPage>::layout() {
  using P = storage::PurchaseReturnPage;
  static const RecordSpec<P> s{"PurchaseReturnPage",
                               {answer("rows", &P::rows), answer("total", &P::total), answer("amount", &P::amount)}};
  return s;
}

// Supplier name, GSTIN and state are read from the note's own members beside supplier_id, so this
// layout needs no supplier lookup.
template <>
const RecordSpec<storage::PurchaseReturn>& WireRecord<storage::PurchaseReturn>::layout() {
  using R = storage::PurchaseReturn;
  static const RecordSpec<R> s{
      "PurchaseReturn",
      {answer("id", &R::id), answer("created_at", &R::created_at), answer("by_name", &R::by_name),
       answer("dn_no", &R::dn_no), answer("return_date", &R::return_date), answer("supplier_id", &R::supplier_id),
       answer("supplier_name", &R::supplier_name), answer("supplier_gstin", &R::supplier_gstin),
       answer("supplier_state", &R::supplier_state), answer("supply", &R::supply), answer("reason", &R::reason),
       answer("totals", &R::totals), answer("note", &R::note), answer("items", &R::items)}};
  return s;
}

// Each element of lines is read as a nested PReturnLineInput record, so that type needs a wire
// layout too. Only note is defaulted; leaving out any other key breaks the required rule.
template <>
const RecordSpec<PReturnInput>& WireRecord<PReturnInput>::layout() {
  using R = PReturnInput;
  static const RecordSpec<R> s{
      "PReturnInput",
      {
          field<Id>("request_id", kRequired, &R::request_id),
          field<Id>("supplier_id", kRequired, &R::supplier_id),
          field<Text>("reason", kRequired, &R::reason),
          field<Text>("note", kDefaulted, &R::note),
          field<ListOf<Rec<PReturnLineInput>>>("lines", kRequired, &R::lines),
      }};
  return s;
}

// Every key is defaulted, so a query giving just limit 20 and offset 40 leaves both ids and both
// dates at their defaults. The ids are also Opt, which lets "no id" be told apart from an actual
// id.
template <>
const RecordSpec<storage::PReturnQuery>& WireRecord<storage::PReturnQuery>::layout() {
  using R = storage::PReturnQuery;
  static const RecordSpec<R> s{
      "PReturnQuery",
      {
          field<Opt<Id>>("supplier_id", kDefaulted, &R::supplier_id),
          field<Opt<Id>>("purchase_id", kDefaulted, &R::purchase_id),
          field<Text>("from", kDefaulted, &R::from),
          field<Text>("to", kDefaulted, &R::to),
          field<I64>("limit", kDefaulted, &R::limit),
          field<I64>("offset", kDefaulted, &R::offset),
      }};
  return s;
}

// Uses field<>() with explicit wire types, so a change to a member's type has to be matched here:
// gst_bp is U32 while rate, pack_size and returnable are I64.
template <>
const RecordSpec<storage::ReturnableLine>& WireRecord<storage::ReturnableLine>::layout() {
  using R = storage::ReturnableLine;
  static const RecordSpec<R> s{
      "ReturnableLine",
      {
          field<Id>("purchase_line_id", kRequired, &R::purchase_line_id),
          field<Id>("purchase_id", kRequired, &R::purchase_id),
          field<Text>("grn_no", kRequired, &R::grn_no),
          field<Text>("invoice_no", kRequired, &R::invoice_no),
          field<Text>("received_date", kRequired, &R::received_date),
          field<Id>("medicine_id", kRequired, &R::medicine_id),
          field<Id>("batch_id", kRequired, &R::batch_id),
          field<Text>("name", kRequired, &R::name),
          field<Text>("batch_no", kRequired, &R::batch_no),
          field<Text>("expiry", kRequired, &R::expiry),
          field<I64>("pack_size", kRequired, &R::pack_size),
          field<Text>("pack_unit", kRequired, &R::pack_unit),
          field<Text>("loose_unit", kRequired, &R::loose_unit),
          field<I64>("rate", kRequired, &R::rate),
          field<U32>("gst_bp", kRequired, &R::gst_bp),
          field<I64>("returnable", kRequired, &R::returnable),
      }};
  return s;
}

// The note sits one level down: a caller sends request_id inside "input", not beside it.
template <>
const RecordSpec<PReturnArgs>& WireRecord<PReturnArgs>::layout() {
  static const RecordSpec<PReturnArgs> s{
      "PReturnArgs", {field<Rec<PReturnInput>>("input", kRequired, &PReturnArgs::input)}};
  return s;
}

// All three keys must be sent, even the two texts; unlike the dates in PReturnQuery, expiring_by
// has no default.
template <>
const RecordSpec<ReturnableLinesArgs>& WireRecord<ReturnableLinesArgs>::layout() {
  using R = ReturnableLinesArgs;
  static const RecordSpec<R> s{"ReturnableLinesArgs",
                               {
                                   field<Id>("supplier_id", kRequired, &R::supplier_id),
                                   field<Text>("q", kRequired, &R::q),
                                   field<Text>("expiring_by", kRequired, &R::expiring_by),
                               }};
  return s;
}

// "query" itself is required although everything inside it is defaulted, so a caller with no
// conditions still sends it as an empty object.
template <>
const RecordSpec<ListPurchaseReturnsArgs>& WireRecord<ListPurchaseReturnsArgs>::layout() {
  static const RecordSpec<ListPurchaseReturnsArgs> s{
      "ListPurchaseReturnsArgs",
      {field<Rec<storage::PReturnQuery>>("query", kRequired, &ListPurchaseReturnsArgs::query)}};
  return s;
}

template <>
const RecordSpec<PurchaseReturnIdArgs>& WireRecord<PurchaseReturnIdArgs>::layout() {
  static const RecordSpec<PurchaseReturnIdArgs> s{
      "PurchaseReturnIdArgs", {field<Id>("id", kRequired, &PurchaseReturnIdArgs::id)}};
  return s;
}

// credit_ref is required whatever credited says, so a call with credited false must still carry
// the key.
template <>
const RecordSpec<ReturnCreditArgs>& WireRecord<ReturnCreditArgs>::layout() {
  using R = ReturnCreditArgs;
  static const RecordSpec<R> s{"ReturnCreditArgs",
                               {
                                   field<Id>("id", kRequired, &R::id),
                                   field<I64>("version", kRequired, &R::version),
                                   field<Flag>("credited", kRequired, &R::credited),
                                   field<Text>("credit_ref", kRequired, &R::credit_ref),
                               }};
  return s;
}

}  // namespace rv::app::wire
