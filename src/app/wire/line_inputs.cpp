/*
 * Builds the field tables that read_record and write_record walk for the payment and line records.
 * Each layout() holds its table in a function-local static, so it is built once, on the first
 * call, and the returned reference stays good for later callers. The place of a field in its table
 * is part of the wire format: array input is matched by position and output follows the same
 * order, so moving an entry changes what existing senders mean. A Defaulted field that is absent
 * keeps the member initialiser from the record's struct.
 */
#include "app/wire/line_inputs.hpp"

namespace rv::app::wire {

using enum Presence;

template <>
const RecordSpec<SalePayment>& WireRecord<SalePayment>::layout() {
  static const RecordSpec<SalePayment> s{
      "SalePayment",
      {field<Enum<domain::PaymentMode>>("mode", Required, &SalePayment::mode),
       field<I64>("amount", Required, &SalePayment::amount),
       field<Text>("reference", Defaulted, &SalePayment::reference)}};
  return s;
}

// The amount comes before the mode here, the reverse of SalePayment, so the array forms of the two
// are not interchangeable.
template <>
const RecordSpec<PaidNow>& WireRecord<PaidNow>::layout() {
  static const RecordSpec<PaidNow> s{
      "PaidNow",
      {field<I64>("amount", Required, &PaidNow::amount),
       field<Enum<domain::SupplierPayMode>>("mode", Required, &PaidNow::mode),
       field<Text>("pay_ref", Defaulted, &PaidNow::pay_ref)}};
  return s;
}

template <>
const RecordSpec<ColumnMap>& WireRecord<ColumnMap>::layout() {
  static const RecordSpec<ColumnMap> s{
      "ColumnMap",
      {field<Enum<ColumnField>>("field", Required, &ColumnMap::field),
       field<U32>("column", Required, &ColumnMap::column)}};
  return s;
}

// With rate last and Defaulted, an array of two elements is accepted; a missing rate and a null
// one both read as none.
template <>
const RecordSpec<PoLineInput>& WireRecord<PoLineInput>::layout() {
  static const RecordSpec<PoLineInput> s{
      "PoLineInput",
      {field<Id>("medicine_id", Required, &PoLineInput::medicine_id),
       field<I64>("qty", Required, &PoLineInput::qty),
       field<Opt<I64>>("rate", Defaulted, &PoLineInput::rate)}};
  return s;
}

// In an object both ids may be left out, but units sits third and is Required, so an array must
// hold their places: [null, null, 5] reads as 5 units, while [null, null] fails with invalid
// length 2.
template <>
const RecordSpec<PReturnLineInput>& WireRecord<PReturnLineInput>::layout() {
  static const RecordSpec<PReturnLineInput> s{
      "PReturnLineInput",
      {field<Opt<Id>>("purchase_line_id", Defaulted, &PReturnLineInput::purchase_line_id),
       field<Opt<Id>>("batch_id", Defaulted, &PReturnLineInput::batch_id),
       field<I64>("units", Required, &PReturnLineInput::units),
       field<Opt<I64>>("rate", Defaulted, &PReturnLineInput::rate),
       field<Opt<U32>>("gst_bp", Defaulted, &PReturnLineInput::gst_bp)}};
  return s;
}

template <>
const RecordSpec<BillLineInput>& WireRecord<BillLineInput>::layout() {
  static const RecordSpec<BillLineInput> s{
      "BillLineInput",
      {field<Id>("medicine_id", Required, &BillLineInput::medicine_id),
       field<Opt<Id>>("batch_id", Optional, &BillLineInput::batch_id),
       field<I64>("units", Required, &BillLineInput::units),
       field<U32>("discount_bp", Defaulted, &BillLineInput::discount_bp)}};
  return s;
}

// With every field Required, an object without restock is refused rather than read as false, and
// an array must have exactly three elements.
template <>
const RecordSpec<ReturnLineInput>& WireRecord<ReturnLineInput>::layout() {
  static const RecordSpec<ReturnLineInput> s{
      "ReturnLineInput",
      {field<U32>("line", Required, &ReturnLineInput::line),
       field<I64>("units", Required, &ReturnLineInput::units),
       field<Flag>("restock", Required, &ReturnLineInput::restock)}};
  return s;
}

// An array must reach rate, the ninth field, so only discount_bp and gst_bp may be left off its
// end. Within it, null stands for no mfg_date or sale, but free is a plain I64 and needs a number
// such as 0.
template <>
const RecordSpec<PurchaseLineInput>& WireRecord<PurchaseLineInput>::layout() {
  using L = PurchaseLineInput;
  static const RecordSpec<L> s{"PurchaseLineInput",
                               {field<Id>("medicine_id", Required, &L::medicine_id),
                                field<Text>("batch_no", Required, &L::batch_no),
                                field<Text>("expiry", Required, &L::expiry),
                                field<Opt<Text>>("mfg_date", Defaulted, &L::mfg_date),
                                field<I64>("mrp", Required, &L::mrp),
                                field<Opt<I64>>("sale", Defaulted, &L::sale),
                                field<I64>("qty", Required, &L::qty),
                                field<I64>("free", Defaulted, &L::free),
                                field<I64>("rate", Required, &L::rate),
                                field<U32>("discount_bp", Defaulted, &L::discount_bp),
                                field<Opt<U32>>("gst_bp", Defaulted, &L::gst_bp)}};
  return s;
}

// Leaving note out gives the default, but an explicit null is refused because the kind is Text,
// not Opt<Text>.
template <>
const RecordSpec<RxLineInput>& WireRecord<RxLineInput>::layout() {
  static const RecordSpec<RxLineInput> s{
      "RxLineInput",
      {field<Id>("medicine_id", Required, &RxLineInput::medicine_id),
       field<I64>("units", Required, &RxLineInput::units),
       field<Text>("note", Defaulted, &RxLineInput::note)}};
  return s;
}

}  // namespace rv::app::wire
