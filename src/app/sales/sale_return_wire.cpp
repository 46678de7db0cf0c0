/*
 * Lays out a saved return, its totals and its lines for the wire, pairing field names with struct
 * members. The three nest: SaleReturn carries a ReturnTotals and a list of lines, and a return's
 * quote uses the same two. A name or member changed here therefore shows both in saved returns and
 * in quotes.
 */
#include "app/sales/sale_return_wire.hpp"

#include "app/wire/result_fields.hpp"
#include "app/wire/wire_enums.hpp"

namespace rv::app::wire {

template <>
const RecordSpec<storage::SaleReturn>& WireRecord<storage::SaleReturn>::layout() {
  using R = storage::SaleReturn;
  // Static, because the caller gets a reference that must outlive the call; it is built once, on
  // first use.
  static const RecordSpec<R> s{
      "SaleReturn",
      {answer("id", &R::id), answer("return_no", &R::return_no), answer("return_date", &R::return_date),
       answer("created_at", &R::created_at), answer("by_name", &R::by_name), answer("sale_id", &R::sale_id),
       answer("bill_no", &R::bill_no), answer("bill_date", &R::bill_date), answer("credit_note", &R::credit_note),
       answer("reason", &R::reason), answer("totals", &R::totals), answer("to_khata", &R::to_khata),
       answer("refunded", &R::refunded), answer("refund_mode", &R::refund_mode), answer("lines", &R::lines)}};
  return s;
}

template <>
const RecordSpec<storage::ReturnTotals>& WireRecord<storage::ReturnTotals>::layout() {
  using T = storage::ReturnTotals;
  static const RecordSpec<T> s{"ReturnTotals",
                               {answer("gross", &T::gross), answer("discount", &T::discount),
                                answer("taxable", &T::taxable), answer("cgst", &T::cgst), answer("sgst", &T::sgst),
                                answer("igst", &T::igst), answer("round_off", &T::round_off),
                                answer("total", &T::total)}};
  return s;
}

template <>
const RecordSpec<storage::SaleReturnLine>& WireRecord<storage::SaleReturnLine>::layout() {
  using L = storage::SaleReturnLine;
  // The record is called ReturnedLine on the wire while the C++ type is SaleReturnLine, so a
  // search for one name will not find the other.
  static const RecordSpec<L> s{"ReturnedLine",
                               {answer("line", &L::line), answer("medicine_id", &L::medicine_id),
                                answer("batch_id", &L::batch_id), answer("name", &L::name),
                                answer("batch_no", &L::batch_no), answer("units", &L::units),
                                answer("restock", &L::restock), answer("calc", &L::calc)}};
  return s;
}

}  // namespace rv::app::wire
