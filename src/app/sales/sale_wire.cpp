/*
 * Lays out a posted sale and its lines as JSON objects by pairing each key with the struct member
 * it is written from. The generic writer reaches a layout through WireRecord and follows its
 * entries, so their order here is the order of the keys in the text. Grouped values such as party,
 * totals and calc appear as objects inside the record.
 */
#include "app/sales/sale_wire.hpp"

#include "app/sales/bill_input.hpp"
#include "app/wire/result_fields.hpp"
#include "app/wire/wire_enums.hpp"

namespace rv::app::wire {

template <>
const RecordSpec<storage::Sale>& WireRecord<storage::Sale>::layout() {
  using S = storage::Sale;
  // Built on the first call and kept for the rest of the run, so the returned reference stays good
  // for later callers.
  static const RecordSpec<S> s{
      "Sale",
      {answer("id", &S::id), answer("bill_no", &S::bill_no), answer("bill_date", &S::bill_date),
       answer("created_at", &S::created_at), answer("by_name", &S::by_name), answer("status", &S::status),
       answer("party", &S::party), answer("supply", &S::supply), answer("totals", &S::totals),
       answer("paid", &S::paid), answer("credit", &S::credit), answer("pharmacist_name", &S::pharmacist_name),
       answer("pharmacist_reg", &S::pharmacist_reg), answer("schedule_reason", &S::schedule_reason),
       answer("cancel_reason", &S::cancel_reason), answer("cancelled_at", &S::cancelled_at),
       answer("version", &S::version)}};
  return s;
}

template <>
const RecordSpec<storage::SaleLine>& WireRecord<storage::SaleLine>::layout() {
  using L = storage::SaleLine;
  // Moving an entry moves its key in the written line, and sale_wire_test.cpp compares the whole
  // text.
  static const RecordSpec<L> s{
      "SaleLine",
      {answer("medicine_id", &L::medicine_id), answer("batch_id", &L::batch_id), answer("name", &L::name),
       answer("manufacturer", &L::manufacturer), answer("hsn", &L::hsn), answer("schedule", &L::schedule),
       answer("pack_size", &L::pack_size), answer("pack_unit", &L::pack_unit), answer("loose_unit", &L::loose_unit),
       answer("batch_no", &L::batch_no), answer("expiry", &L::expiry), answer("units", &L::units),
       answer("mrp", &L::mrp), answer("rate", &L::rate), answer("cost", &L::cost),
       answer("discount_bp", &L::discount_bp), answer("gst_bp", &L::gst_bp), answer("calc", &L::calc),
       answer("returned_units", &L::returned_units)}};
  return s;
}

}  // namespace rv::app::wire
