/*
 * Builds the field tables that put a bill quote, its lines and its problems on the wire. Each
 * table pairs a wire name with a pointer to the member holding the value, so the mapping lives
 * here and the structs stay free of it. The three layouts do not call each other.
 */
#include "app/sales/bill_quote_wire.hpp"

#include "app/wire/result_fields.hpp"

namespace rv::app::wire {

template <>
const RecordSpec<BillQuote>& WireRecord<BillQuote>::layout() {
  using Q = BillQuote;
  // The static is built once, on the first call, which C++ makes thread-safe, and the returned
  // reference stays valid until the program ends.
  static const RecordSpec<Q> s{
      "BillQuote",
      {answer("lines", &Q::lines), answer("totals", &Q::totals), answer("supply", &Q::supply),
       answer("title", &Q::title), answer("problems", &Q::problems),
       answer("needs_schedule_reason", &Q::needs_schedule_reason), answer("paid", &Q::paid),
       answer("credit", &Q::credit), answer("due", &Q::due), answer("customer_balance", &Q::customer_balance),
       answer("credit_limit", &Q::credit_limit), answer("missing_settings", &Q::missing_settings),
       answer("today", &Q::today)}};
  return s;
}

template <>
const RecordSpec<QuoteLine>& WireRecord<QuoteLine>::layout() {
  using L = QuoteLine;
  static const RecordSpec<L> s{"QuoteLine",
                               {answer("input", &L::input), answer("line", &L::line), answer("rack", &L::rack)}};
  return s;
}

template <>
const RecordSpec<QuoteProblem>& WireRecord<QuoteProblem>::layout() {
  using P = QuoteProblem;
  // The line is optional, so a problem can exist without naming one.
  static const RecordSpec<P> s{"QuoteProblem",
                               {answer("line", &P::line), answer("level", &P::level), answer("message", &P::message)}};
  return s;
}

}  // namespace rv::app::wire
