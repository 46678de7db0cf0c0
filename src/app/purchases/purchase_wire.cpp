#include "app/purchases/purchase_wire.hpp"

#include "app/purchases/purchase_return_wire.hpp"
#include "app/purchases/supplier_wire.hpp"
#include "app/wire/result_fields.hpp"
#include "app/wire/wire_enums.hpp"
#include "app/wire/writer.hpp"

namespace rv::app {
namespace {

void write_last_buy(std::string& out, const storage::LastBuy& b) {
  wire::ObjectWriter o(out);
  o.field("rate", b.rate).field("discount_bp", b.discount_bp).field("gst_bp", b.gst_bp);
  o.field("mrp", b.mrp).field("supplier_name", b.supplier_name).field("date", b.date);
  o.close();
}

void write_quote_line(std::string& out, const PurchaseQuoteLineResult& l) {
  wire::ObjectWriter o(out);
  o.field("name", l.name).field("pack_size", l.pack_size).field("pack_label", l.pack_label);
  o.field("units", l.units).field("gst_bp", l.gst_bp);
  serialize_line_calc_field(o, l.calc);
  o.field("cost", l.cost).field("sale", l.sale).field("margin_bp", l.margin_bp);
  o.field("adds_to_batch", l.adds_to_batch);
  if (l.last_buy) {
    write_last_buy(o.key("last_buy"), *l.last_buy);
  } else {
    wire::write_null(o.key("last_buy"));
  }
  o.field("warnings", l.warnings);
  o.close();
}

void write_purchase(std::string& out, const storage::Purchase& p) {
  wire::ObjectWriter o(out);
  o.field("id", p.id).field("version", p.version).field("created_at", p.created_at);
  o.field("by_name", p.by_name).field("grn_no", p.grn_no).field("received_date", p.received_date);
  o.field("supplier_id", p.supplier_id).field("supplier_name", p.supplier_name);
  o.field("supplier_gstin", p.supplier_gstin).field("supplier_state", p.supplier_state);
  o.field("invoice_no", p.invoice_no).field("invoice_date", p.invoice_date);
  serialize_supply_field(o, p.supply);
  serialize_doc_totals_field(o, p.totals);
  o.field("note", p.note);
  serialize_doc_status_field(o, p.status);
  o.field("cancel_reason", p.cancel_reason).field("cancelled_at", p.cancelled_at);
  o.field("po_id", p.po_id).field("po_no", p.po_no);
  o.close();
}

void write_purchase_line(std::string& out, const storage::PurchaseLine& l) {
  wire::ObjectWriter o(out);
  o.field("id", l.id).field("position", l.position).field("medicine_id", l.medicine_id);
  o.field("batch_id", l.batch_id).field("name", l.name).field("hsn", l.hsn);
  o.field("pack_size", l.pack_size).field("batch_no", l.batch_no).field("expiry", l.expiry);
  o.field("mrp", l.mrp).field("qty", l.qty).field("free", l.free).field("units", l.units);
  o.field("rate", l.rate).field("discount_bp", l.discount_bp).field("gst_bp", l.gst_bp);
  serialize_line_calc_field(o, l.calc);
  o.field("cost", l.cost).field("returned_units", l.returned_units);
  o.close();
}

}  // namespace

void serialize_purchase_quote(std::string& out, const PurchaseQuoteView& q) {
  out.reserve(out.size() + 128);
  wire::ObjectWriter o(out);
  serialize_supply_field(o, q.supply);
  wire::write_array(o.key("lines"), q.lines, write_quote_line);
  serialize_doc_totals_field(o, q.totals);
  o.field("exact", q.exact).field("warnings", q.warnings);
  o.close();
}

void serialize_purchase_detail(std::string& out, const PurchaseDetail& d) {
  out.reserve(out.size() + 128);
  wire::ObjectWriter o(out);
  write_purchase(o.key("purchase"), d.purchase);
  wire::write_array(o.key("lines"), d.lines, write_purchase_line);
  wire::write_result(o.key("supplier"), d.supplier);
  o.field("due", d.due).field("due_date", d.due_date).field("overdue", d.overdue);
  o.field("cancel_blocked", d.cancel_blocked);
  wire::write_array(o.key("returns"), d.returns, storage::serialize_purchase_return);
  o.close();
}

}  // namespace rv::app

namespace rv::app::wire {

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
