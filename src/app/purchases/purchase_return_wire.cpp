#include "app/purchases/purchase_return_wire.hpp"

#include "app/purchases/supplier_wire.hpp"
#include "app/wire/result_fields.hpp"
#include "app/wire/writer.hpp"

namespace rv::app {
namespace {

void write_return_quote_line(std::string& out, const storage::PurchaseReturnLine& l) {
  wire::ObjectWriter o(out);
  o.field("name", l.name).field("batch_no", l.batch_no).field("expiry", l.expiry);
  o.field("units", l.units);
  serialize_line_calc_field(o, l.calc);
  o.close();
}

void write_return_line(std::string& out, const storage::PurchaseReturnLine& l) {
  wire::ObjectWriter o(out);
  o.field("id", l.id).field("position", l.position).field("purchase_line_id", l.purchase_line_id);
  o.field("purchase_id", l.purchase_id).field("medicine_id", l.medicine_id);
  o.field("batch_id", l.batch_id).field("name", l.name).field("hsn", l.hsn);
  o.field("batch_no", l.batch_no).field("expiry", l.expiry).field("pack_size", l.pack_size);
  o.field("units", l.units).field("rate", l.rate).field("gst_bp", l.gst_bp);
  serialize_line_calc_field(o, l.calc);
  o.close();
}

}  // namespace

void serialize_purchase_return_quote(std::string& out, const PurchaseReturnQuoteView& q) {
  out.reserve(out.size() + 128);
  wire::ObjectWriter o(out);
  serialize_supply_field(o, q.supply);
  wire::write_array(o.key("lines"), q.lines, write_return_quote_line);
  serialize_doc_totals_field(o, q.totals);
  o.close();
}

void serialize_purchase_return_detail(std::string& out, const PurchaseReturnDetail& d) {
  out.reserve(out.size() + 128);
  wire::ObjectWriter o(out);
  wire::write_result(o.key("ret"), d.ret);
  wire::write_array(o.key("lines"), d.lines, write_return_line);
  wire::write_result(o.key("supplier"), d.supplier);
  serialize_shop_field(o, d.shop);
  o.close();
}

}  // namespace rv::app

namespace rv::storage {

void serialize_purchase_return_page(std::string& out, const PurchaseReturnPage& page) {
  app::wire::ObjectWriter o(out);
  app::wire::write_result(o.key("rows"), page.rows);
  o.field("total", page.total).field("amount", page.amount);
  o.close();
}

}  // namespace rv::storage

namespace rv::app::wire {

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

template <>
const RecordSpec<PReturnArgs>& WireRecord<PReturnArgs>::layout() {
  static const RecordSpec<PReturnArgs> s{
      "PReturnArgs", {field<Rec<PReturnInput>>("input", kRequired, &PReturnArgs::input)}};
  return s;
}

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
