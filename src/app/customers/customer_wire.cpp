/*
 * Each function here hands out one fixed table that ties the text keys of a record to the C++
 * members holding their values. Nothing is parsed or written in this file: the wire code asks for
 * a table and walks it. Tables refer to one another through Rec and ListOf, so a change to
 * Customer also reaches the pages, statements and receipts that embed it. The quoted keys are
 * independent of the member names, so renaming a member leaves the wire form alone, while changing
 * a key breaks whoever uses the old one.
 */
#include "app/customers/customer_wire.hpp"

#include "app/settings/shop_settings.hpp"
#include "app/wire/id_version.hpp"
#include "app/wire/wire_enums.hpp"

namespace rv::app::wire {

using storage::Customer;
using storage::CustomerFields;
using storage::CustomerKey;
using storage::CustomerPage;
using storage::CustomerQuery;

template <>
const RecordSpec<Customer>& WireRecord<Customer>::layout() {
  // As a function-local static, the table is built on the first call and then shared. C++
  // guarantees a single initialisation even when threads arrive together, and the returned
  // reference stays valid after the call. The other layouts follow the same pattern. The two times
  // are Opt with kOptional because a customer may never have been billed or reminded;
  // make_khata_card tests both for presence.
  static const RecordSpec<Customer> s{
      "Customer",
      {
          field<Id>("id", kRequired, &Customer::id),
          field<Text>("name", kRequired, &Customer::name),
          field<Text>("phone", kRequired, &Customer::phone),
          field<Text>("address", kRequired, &Customer::address),
          field<Text>("gstin", kRequired, &Customer::gstin),
          field<Text>("state_code", kRequired, &Customer::state_code),
          field<I64>("credit_limit", kRequired, &Customer::credit_limit),
          field<Text>("notes", kRequired, &Customer::notes),
          field<Flag>("active", kRequired, &Customer::active),
          field<I64>("version", kRequired, &Customer::version),
          field<I64>("balance", kRequired, &Customer::balance),
          field<Opt<I64>>("last_bill_at", kOptional, &Customer::last_bill_at),
          field<Opt<I64>>("last_reminded_at", kOptional, &Customer::last_reminded_at),
      }};
  return s;
}

// Each entry of rows is a complete Customer record, so a key added to that layout lengthens every
// row of a page.
template <>
const RecordSpec<CustomerPage>& WireRecord<CustomerPage>::layout() {
  static const RecordSpec<CustomerPage> s{
      "CustomerPage",
      {
          field<ListOf<Rec<Customer>>>("rows", kRequired, &CustomerPage::rows),
          field<I64>("total", kRequired, &CustomerPage::total),
          field<I64>("total_due", kRequired, &CustomerPage::total_due),
          field<I64>("with_dues", kRequired, &CustomerPage::with_dues),
      }};
  return s;
}

// These keys are all kDefaulted, while the query key that wraps them in ListCustomersArgs is
// kRequired.
template <>
const RecordSpec<CustomerQuery>& WireRecord<CustomerQuery>::layout() {
  static const RecordSpec<CustomerQuery> s{
      "CustomerQuery",
      {
          field<Text>("q", kDefaulted, &CustomerQuery::q),
          field<Flag>("dues_only", kDefaulted, &CustomerQuery::dues_only),
          field<I64>("limit", kDefaulted, &CustomerQuery::limit),
          field<I64>("offset", kDefaulted, &CustomerQuery::offset),
      }};
  return s;
}

// Uses the same keys as Customer for what a save may set, and leaves out id, active, version,
// balance and the two times. Those cannot arrive through this record; the id and version of a save
// travel beside it in SaveCustomerArgs. A new editable detail needs a line both here and in
// Customer.
template <>
const RecordSpec<CustomerFields>& WireRecord<CustomerFields>::layout() {
  static const RecordSpec<CustomerFields> s{
      "CustomerFields",
      {
          field<Text>("name", kDefaulted, &CustomerFields::name),
          field<Text>("phone", kDefaulted, &CustomerFields::phone),
          field<Text>("address", kDefaulted, &CustomerFields::address),
          field<Text>("gstin", kDefaulted, &CustomerFields::gstin),
          field<Text>("state_code", kDefaulted, &CustomerFields::state_code),
          field<I64>("credit_limit", kDefaulted, &CustomerFields::credit_limit),
          field<Text>("notes", kDefaulted, &CustomerFields::notes),
      }};
  return s;
}

// The request_id is what lets record_khata_collection recognise a repeated call and answer with
// the first payment. The amount travels as a positive number and is negated only when the ledger
// row is written. The layout sets no limits on amount or mode beyond their types; refusing Credit,
// zero and too large a sum is left to that function.
template <>
const RecordSpec<CollectInput>& WireRecord<CollectInput>::layout() {
  static const RecordSpec<CollectInput> s{
      "CollectInput",
      {
          field<Id>("request_id", kRequired, &CollectInput::request_id),
          field<Id>("customer_id", kRequired, &CollectInput::customer_id),
          field<I64>("amount", kRequired, &CollectInput::amount),
          field<Enum<domain::PaymentMode>>("mode", kRequired, &CollectInput::mode),
          field<Text>("note", kDefaulted, &CollectInput::note),
      }};
  return s;
}

// The kinds of row differ in what they carry, so mode, sale_id and by_name are Opt and may be
// missing. By contrast, note and reference are plain Text and kRequired, so a row with nothing to
// say there still carries a text, if only an empty one.
template <>
const RecordSpec<KhataStatementRow>& WireRecord<KhataStatementRow>::layout() {
  static const RecordSpec<KhataStatementRow> s{
      "KhataStatementRow",
      {
          field<Text>("date", kRequired, &KhataStatementRow::date),
          field<I64>("at", kRequired, &KhataStatementRow::at),
          field<Enum<KhataKind>>("kind", kRequired, &KhataStatementRow::kind),
          field<I64>("amount", kRequired, &KhataStatementRow::amount),
          field<Opt<Enum<domain::PaymentMode>>>("mode", kOptional, &KhataStatementRow::mode),
          field<Text>("note", kRequired, &KhataStatementRow::note),
          field<Text>("reference", kRequired, &KhataStatementRow::reference),
          field<Opt<Id>>("sale_id", kOptional, &KhataStatementRow::sale_id),
          field<I64>("balance", kRequired, &KhataStatementRow::balance),
          field<Opt<Text>>("by_name", kOptional, &KhataStatementRow::by_name),
      }};
  return s;
}

// The customer is embedded whole beside the rows, so a reader needs no second call to show who the
// statement is for.
template <>
const RecordSpec<KhataStatement>& WireRecord<KhataStatement>::layout() {
  static const RecordSpec<KhataStatement> s{
      "KhataStatement",
      {
          field<Rec<Customer>>("customer", kRequired, &KhataStatement::customer),
          field<Text>("from", kRequired, &KhataStatement::from),
          field<Text>("to", kRequired, &KhataStatement::to),
          field<I64>("opening", kRequired, &KhataStatement::opening),
          field<ListOf<Rec<KhataStatementRow>>>("rows", kRequired, &KhataStatement::rows),
          field<I64>("closing", kRequired, &KhataStatement::closing),
          field<I64>("debits", kRequired, &KhataStatement::debits),
          field<I64>("credits", kRequired, &KhataStatement::credits),
      }};
  return s;
}

// load_khata_receipt fills this record. Customer and shop are embedded as full records, not as
// ids, so the receipt can be shown from this one answer.
template <>
const RecordSpec<KhataReceipt>& WireRecord<KhataReceipt>::layout() {
  static const RecordSpec<KhataReceipt> s{
      "KhataReceipt",
      {
          field<Text>("receipt_no", kRequired, &KhataReceipt::receipt_no),
          field<Text>("date", kRequired, &KhataReceipt::date),
          field<I64>("amount", kRequired, &KhataReceipt::amount),
          field<Enum<domain::PaymentMode>>("mode", kRequired, &KhataReceipt::mode),
          field<Text>("note", kRequired, &KhataReceipt::note),
          field<Rec<Customer>>("customer", kRequired, &KhataReceipt::customer),
          field<Rec<ShopSettings>>("shop", kRequired, &KhataReceipt::shop),
          field<Text>("received_by", kRequired, &KhataReceipt::received_by),
      }};
  return s;
}

// Nests the deepest here: the statement brings its own customer and rows along, and the shop is
// added beside it.
template <>
const RecordSpec<StatementPrint>& WireRecord<StatementPrint>::layout() {
  static const RecordSpec<StatementPrint> s{
      "StatementPrint",
      {
          field<Rec<KhataStatement>>("statement", kRequired, &StatementPrint::statement),
          field<Rec<ShopSettings>>("shop", kRequired, &StatementPrint::shop),
          field<Text>("printed_by", kRequired, &StatementPrint::printed_by),
          field<Text>("today", kRequired, &StatementPrint::today),
      }};
  return s;
}

// The filter sits one level down, under the query key, not at the top level of the arguments.
template <>
const RecordSpec<ListCustomersArgs>& WireRecord<ListCustomersArgs>::layout() {
  static const RecordSpec<ListCustomersArgs> s{
      "ListCustomersArgs",
      {field<Rec<CustomerQuery>>("query", kRequired, &ListCustomersArgs::query)}};
  return s;
}

template <>
const RecordSpec<GetCustomerArgs>& WireRecord<GetCustomerArgs>::layout() {
  static const RecordSpec<GetCustomerArgs> s{"GetCustomerArgs",
                                             {field<Id>("id", kRequired, &GetCustomerArgs::id)}};
  return s;
}

// Here q is kRequired, unlike the q of CustomerQuery, because it is the only argument.
template <>
const RecordSpec<SearchCustomersArgs>& WireRecord<SearchCustomersArgs>::layout() {
  static const RecordSpec<SearchCustomersArgs> s{
      "SearchCustomersArgs", {field<Text>("q", kRequired, &SearchCustomersArgs::q)}};
  return s;
}

// The id and version are one value under a single key, so neither can be sent without the other.
// The opening_due stands outside input because CustomerFields has no place for it.
template <>
const RecordSpec<SaveCustomerArgs>& WireRecord<SaveCustomerArgs>::layout() {
  static const RecordSpec<SaveCustomerArgs> s{
      "SaveCustomerArgs",
      {
          field<Opt<IdVersion<CustomerKey>>>("id", kOptional, &SaveCustomerArgs::id),
          field<Rec<CustomerFields>>("input", kRequired, &SaveCustomerArgs::input),
          field<Opt<I64>>("opening_due", kOptional, &SaveCustomerArgs::opening_due),
      }};
  return s;
}

// Both ends of the period are Text, so the layout itself does not establish that they are dates or
// that from comes before to.
template <>
const RecordSpec<StatementArgs>& WireRecord<StatementArgs>::layout() {
  static const RecordSpec<StatementArgs> s{
      "StatementArgs",
      {
          field<Id>("customer_id", kRequired, &StatementArgs::customer_id),
          field<Text>("from", kRequired, &StatementArgs::from),
          field<Text>("to", kRequired, &StatementArgs::to),
      }};
  return s;
}

// Wraps a CollectInput under the input key; record_khata_collection takes this outer record and
// works on the inner one.
template <>
const RecordSpec<CollectKhataArgs>& WireRecord<CollectKhataArgs>::layout() {
  static const RecordSpec<CollectKhataArgs> s{
      "CollectKhataArgs", {field<Rec<CollectInput>>("input", kRequired, &CollectKhataArgs::input)}};
  return s;
}

// The amount is a signed integer, so one key can carry an adjustment in either direction.
template <>
const RecordSpec<AdjustKhataArgs>& WireRecord<AdjustKhataArgs>::layout() {
  static const RecordSpec<AdjustKhataArgs> s{
      "AdjustKhataArgs",
      {
          field<Id>("customer_id", kRequired, &AdjustKhataArgs::customer_id),
          field<I64>("amount", kRequired, &AdjustKhataArgs::amount),
          field<Text>("reason", kRequired, &AdjustKhataArgs::reason),
      }};
  return s;
}

// The note is kRequired here, whereas CollectInput marks its own as kDefaulted. An amount of 0 has
// a meaning on the board: the card then says "Promised" without naming a sum.
template <>
const RecordSpec<KhataPromiseArgs>& WireRecord<KhataPromiseArgs>::layout() {
  static const RecordSpec<KhataPromiseArgs> s{
      "KhataPromiseArgs",
      {
          field<Id>("customer_id", kRequired, &KhataPromiseArgs::customer_id),
          field<Text>("promised_on", kRequired, &KhataPromiseArgs::promised_on),
          field<I64>("amount", kRequired, &KhataPromiseArgs::amount),
          field<Text>("note", kRequired, &KhataPromiseArgs::note),
      }};
  return s;
}

// The key is customer_id, while GetCustomerArgs calls its key id, so the two argument records are
// not interchangeable on the wire even though each holds a single Id.
template <>
const RecordSpec<CustomerIdArgs>& WireRecord<CustomerIdArgs>::layout() {
  static const RecordSpec<CustomerIdArgs> s{
      "CustomerIdArgs", {field<Id>("customer_id", kRequired, &CustomerIdArgs::customer_id)}};
  return s;
}

}  // namespace rv::app::wire
