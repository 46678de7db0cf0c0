/*
 * Ties each key of a bill sent by the counter to the struct member it fills, with the type it is
 * read as and what its absence means. BillInput's layout takes the party as a nested record, so
 * reading a bill also goes through the BillParty layout, and it takes lines and payments as lists
 * of records with layouts of their own.
 */
#include "app/sales/bill_input.hpp"

namespace rv::app::wire {

using enum Presence;

template <>
const RecordSpec<BillParty>& WireRecord<BillParty>::layout() {
  using P = BillParty;
  // A function-local static is built once, on the first call, so the reference handed out stays
  // good for the whole run.
  static const RecordSpec<P> s{"BillParty",
                               {field<Opt<Id>>("customer_id", Optional, &P::customer_id),
                                field<Text>("customer_name", Required, &P::customer_name),
                                field<Text>("customer_phone", Required, &P::customer_phone),
                                field<Text>("customer_address", Required, &P::customer_address),
                                field<Text>("customer_gstin", Required, &P::customer_gstin),
                                field<Text>("customer_state", Required, &P::customer_state),
                                field<Text>("patient_name", Required, &P::patient_name),
                                field<Text>("patient_address", Required, &P::patient_address),
                                field<Opt<Id>>("prescriber_id", Optional, &P::prescriber_id),
                                field<Text>("prescriber_name", Required, &P::prescriber_name),
                                field<Text>("prescriber_reg", Required, &P::prescriber_reg),
                                field<Text>("rx_note", Required, &P::rx_note)}};
  return s;
}

template <>
const RecordSpec<BillInput>& WireRecord<BillInput>::layout() {
  using B = BillInput;
  // With expected_total left out the member stays empty, and post_bill then skips its
  // changed-total check.
  static const RecordSpec<B> s{
      "BillInput",
      {field<Id>("request_id", Required, &B::request_id),
       field<Rec<BillParty>>("party", Defaulted, &B::party),
       field<ListOf<Rec<BillLineInput>>>("lines", Required, &B::lines),
       field<ListOf<Rec<SalePayment>>>("payments", Defaulted, &B::payments),
       field<Text>("schedule_reason", Defaulted, &B::schedule_reason),
       field<Opt<I64>>("expected_total", Defaulted, &B::expected_total)}};
  return s;
}

}  // namespace rv::app::wire
