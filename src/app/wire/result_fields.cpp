/*
 * Pairs the wire name of each money figure with the member that holds it, in one table per record
 * type. Each table is a function-local static, built on the first call to layout() and then shared
 * by reference for the rest of the program.
 */
#include "app/wire/result_fields.hpp"

namespace rv::app::wire {

template <>
const RecordSpec<domain::DocTotals>& WireRecord<domain::DocTotals>::layout() {
  using T = domain::DocTotals;
  static const RecordSpec<T> s{"DocTotals",
                               {answer("gross", &T::gross), answer("discount", &T::discount),
                                answer("taxable", &T::taxable), answer("cgst", &T::cgst), answer("sgst", &T::sgst),
                                answer("igst", &T::igst), answer("exact", &T::exact),
                                answer("round_off", &T::round_off), answer("grand_total", &T::grand_total)}};
  return s;
}

template <>
const RecordSpec<domain::LineCalc>& WireRecord<domain::LineCalc>::layout() {
  using C = domain::LineCalc;
  // A line has no exact or round_off entry, and its closing figure is total, not grand_total.
  static const RecordSpec<C> s{"LineCalc",
                               {answer("gross", &C::gross), answer("discount", &C::discount),
                                answer("taxable", &C::taxable), answer("cgst", &C::cgst), answer("sgst", &C::sgst),
                                answer("igst", &C::igst), answer("total", &C::total)}};
  return s;
}

}  // namespace rv::app::wire
