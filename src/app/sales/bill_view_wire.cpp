/*
 * Maps the bill list, the bill detail and their command arguments between C++ structs and named
 * wire fields. The records nest: ListSalesArgs wraps a SaleQuery, and the reply is a SaleListPage
 * holding SaleListRow records. Each layout is a static built on first use and shared by later
 * calls. Fields of the detail use the answer helper, while the others state their wire type and
 * presence mark one by one.
 */
#include "app/sales/bill_view_wire.hpp"

#include "app/sales/prescription_photo_wire.hpp"
#include "app/sales/sale_return_wire.hpp"
#include "app/sales/sale_wire.hpp"
#include "app/wire/line_inputs.hpp"
#include "app/wire/wire_enums.hpp"

namespace rv::app::wire {

template <>
const RecordSpec<SaleDetail>& WireRecord<SaleDetail>::layout() {
  using D = SaleDetail;
  // The cancel_blocked member holds the reason as text, not a flag: it is empty when the bill can
  // be cancelled. The customer_balance member is likewise empty for a bill without a customer,
  // which differs from a balance of 0.
  static const RecordSpec<D> s{
      "SaleDetail",
      {answer("sale", &D::sale), answer("lines", &D::lines), answer("payments", &D::payments),
       answer("title", &D::title), answer("customer_balance", &D::customer_balance),
       answer("returns", &D::returns), answer("request_id", &D::request_id), answer("rx", &D::rx),
       answer("cancel_blocked", &D::cancel_blocked), answer("whole_pack_lines", &D::whole_pack_lines)}};
  return s;
}

template <>
const RecordSpec<SaleQuery>& WireRecord<SaleQuery>::layout() {
  // All the filters are marked kDefaulted, unlike the kRequired fields of the rows. The customer
  // and status are also Opt, because no id or status value could stand for "do not filter",
  // whereas the text filters use an empty string for that.
  static const RecordSpec<SaleQuery> s{"SaleQuery",
                                       {
                                           field<Text>("from", kDefaulted, &SaleQuery::from),
                                           field<Text>("to", kDefaulted, &SaleQuery::to),
                                           field<Text>("q", kDefaulted, &SaleQuery::q),
                                           field<Opt<Id>>("customer_id", kDefaulted, &SaleQuery::customer_id),
                                           field<Opt<Enum<DocStatus>>>("status", kDefaulted, &SaleQuery::status),
                                           field<I64>("limit", kDefaulted, &SaleQuery::limit),
                                           field<I64>("offset", kDefaulted, &SaleQuery::offset),
                                       }};
  return s;
}

template <>
const RecordSpec<SaleListRow>& WireRecord<SaleListRow>::layout() {
  using R = SaleListRow;
  // The by_name field alone is Opt and kOptional here, so a row can go out without a name. Amounts
  // are whole paise, so a bill of 100 rupees has a grand_total of 10000.
  static const RecordSpec<R> s{"SaleListRow",
                               {
                                   field<Id>("id", kRequired, &R::id),
                                   field<Text>("bill_no", kRequired, &R::bill_no),
                                   field<Text>("bill_date", kRequired, &R::bill_date),
                                   field<I64>("created_at", kRequired, &R::created_at),
                                   field<Opt<Text>>("by_name", kOptional, &R::by_name),
                                   field<Enum<DocStatus>>("status", kRequired, &R::status),
                                   field<Text>("customer_name", kRequired, &R::customer_name),
                                   field<Text>("customer_phone", kRequired, &R::customer_phone),
                                   field<I64>("items", kRequired, &R::items),
                                   field<I64>("grand_total", kRequired, &R::grand_total),
                                   field<I64>("credit", kRequired, &R::credit),
                                   field<I64>("returned", kRequired, &R::returned),
                               }};
  return s;
}

template <>
const RecordSpec<SaleListPage>& WireRecord<SaleListPage>::layout() {
  // The total and amount cover the whole filtered list, not just the rows sent: three matching
  // bills paged by one give one row and a total of 3. Cancelled bills count in total but add
  // nothing to amount.
  static const RecordSpec<SaleListPage> s{"SaleListPage",
                                          {
                                              field<ListOf<Rec<SaleListRow>>>("rows", kRequired, &SaleListPage::rows),
                                              field<I64>("total", kRequired, &SaleListPage::total),
                                              field<I64>("amount", kRequired, &SaleListPage::amount),
                                          }};
  return s;
}

template <>
const RecordSpec<ListSalesArgs>& WireRecord<ListSalesArgs>::layout() {
  // The query record itself is marked kRequired although its own fields are kDefaulted.
  static const RecordSpec<ListSalesArgs> s{
      "ListSalesArgs", {field<Rec<SaleQuery>>("query", kRequired, &ListSalesArgs::query)}};
  return s;
}

template <>
const RecordSpec<SaleIdArgs>& WireRecord<SaleIdArgs>::layout() {
  static const RecordSpec<SaleIdArgs> s{"SaleIdArgs", {field<Id>("id", kRequired, &SaleIdArgs::id)}};
  return s;
}

}  // namespace rv::app::wire
