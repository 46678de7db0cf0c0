/*
 * Maps a sale return between its wire object and ReturnInput, through one table of names, kinds
 * and presence rules.
 */
#include "app/wire/bill_inputs.hpp"

namespace rv::app::wire {

using enum Presence;

template <>
const RecordSpec<ReturnInput>& WireRecord<ReturnInput>::layout() {
  using R = ReturnInput;
  // Built on the first call and kept, so the returned reference stays good until the program ends.
  static const RecordSpec<R> s{
      "ReturnInput",
      {field<Id>("request_id", Required, &R::request_id),
       field<Id>("sale_id", Required, &R::sale_id),
       field<ListOf<Rec<ReturnLineInput>>>("lines", Required, &R::lines),
       field<Text>("reason", Required, &R::reason),
       field<Opt<Enum<domain::PaymentMode>>>("refund_mode", Defaulted, &R::refund_mode),
       field<Opt<I64>>("expected_total", Defaulted, &R::expected_total)}};
  return s;
}

}  // namespace rv::app::wire
