/*
 * Pairs each field name of a return's quote and print with the struct member it is read from. A
 * layout is a function-local static: built on the first call, then handed out by reference, so the
 * reference stays valid after the call. A nested type has its layout elsewhere, as ReturnTotals
 * does.
 */
#include "app/sales/return_quote_wire.hpp"

#include "app/sales/bill_input.hpp"
#include "app/settings/shop_settings.hpp"

namespace rv::app::wire {

template <>
const RecordSpec<ReturnQuote>& WireRecord<ReturnQuote>::layout() {
  using Q = ReturnQuote;
  static const RecordSpec<Q> s{"ReturnQuote",
                               {answer("lines", &Q::lines), answer("totals", &Q::totals),
                                answer("to_khata", &Q::to_khata), answer("refunded", &Q::refunded),
                                answer("credit_note", &Q::credit_note), answer("title", &Q::title)}};
  return s;
}

template <>
const RecordSpec<ReturnPrint>& WireRecord<ReturnPrint>::layout() {
  using P = ReturnPrint;
  static const RecordSpec<P> s{"ReturnPrint",
                               {answer("ret", &P::ret), answer("title", &P::title), answer("party", &P::party),
                                answer("shop", &P::shop), answer("amount_words", &P::amount_words),
                                answer("printed_by", &P::printed_by)}};
  return s;
}

}  // namespace rv::app::wire
