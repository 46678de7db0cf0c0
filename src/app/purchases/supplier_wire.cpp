/*
 * Describes how supplier records travel between the program and its callers: each layout ties a
 * wire name and a presence marker to a member of the C++ struct. Layouts nest through Rec and
 * ListOf, so a voucher or a statement is put together from the layouts of its parts, and a change
 * to Supplier reaches each record that holds one. The layouts describe shape only; limits,
 * trimming and refusals belong to the operations that receive the arguments. A wire name is a
 * string apart from the member's name, so renaming the member leaves the wire format as it was.
 */
#include "app/purchases/supplier_wire.hpp"

#include "app/settings/shop_settings.hpp"
#include "app/wire/id_version.hpp"
#include "app/wire/wire_enums.hpp"

namespace rv::app::wire {

// The supplier as answered to callers. Only last_purchase_at is optional, since a new supplier has
// no purchase yet. The version has to come back with an edit, which is refused when the row has
// changed since.
template <>
const RecordSpec<storage::Supplier>& WireRecord<storage::Supplier>::layout() {
  // A function-local static is built on the first call, even with several threads calling at once,
  // and lives until the program ends, so the returned reference stays valid. The other layouts
  // here work the same way.
  static const RecordSpec<storage::Supplier> s{
      "Supplier",
      {
          field<Id>("id", kRequired, &storage::Supplier::id),
          field<Text>("name", kRequired, &storage::Supplier::name),
          field<Text>("contact_person", kRequired, &storage::Supplier::contact_person),
          field<Text>("phone", kRequired, &storage::Supplier::phone),
          field<Text>("email", kRequired, &storage::Supplier::email),
          field<Text>("address", kRequired, &storage::Supplier::address),
          field<Text>("gstin", kRequired, &storage::Supplier::gstin),
          field<Text>("state_code", kRequired, &storage::Supplier::state_code),
          field<Text>("dl_no", kRequired, &storage::Supplier::dl_no),
          field<I64>("credit_days", kRequired, &storage::Supplier::credit_days),
          field<Text>("notes", kRequired, &storage::Supplier::notes),
          field<Flag>("active", kRequired, &storage::Supplier::active),
          field<I64>("version", kRequired, &storage::Supplier::version),
          field<I64>("balance", kRequired, &storage::Supplier::balance),
          field<Opt<Text>>("last_purchase_at", kOptional, &storage::Supplier::last_purchase_at),
      }};
  return s;
}

// The rows use the full Supplier layout, so a list entry carries the same fields as a single
// supplier. The totals are plain integers beside them.
template <>
const RecordSpec<storage::SupplierPage>& WireRecord<storage::SupplierPage>::layout() {
  static const RecordSpec<storage::SupplierPage> s{
      "SupplierPage",
      {
          field<ListOf<Rec<storage::Supplier>>>("rows", kRequired, &storage::SupplierPage::rows),
          field<I64>("total", kRequired, &storage::SupplierPage::total),
          field<I64>("total_due", kRequired, &storage::SupplierPage::total_due),
          field<I64>("with_dues", kRequired, &storage::SupplierPage::with_dues),
      }};
  return s;
}

// All the filters and paging values are marked as defaulted, in contrast to the required fields of
// the page that answers the query.
template <>
const RecordSpec<storage::SupplierQuery>& WireRecord<storage::SupplierQuery>::layout() {
  static const RecordSpec<storage::SupplierQuery> s{
      "SupplierQuery",
      {
          field<Text>("q", kDefaulted, &storage::SupplierQuery::q),
          field<Flag>("dues_only", kDefaulted, &storage::SupplierQuery::dues_only),
          field<Flag>("include_inactive", kDefaulted, &storage::SupplierQuery::include_inactive),
          field<I64>("limit", kDefaulted, &storage::SupplierQuery::limit),
          field<I64>("offset", kDefaulted, &storage::SupplierQuery::offset),
      }};
  return s;
}

// The part of a supplier a user can type. Id, version and active travel beside it in
// SaveSupplierArgs, and the balance is left out because an edit must not change the debt. Even the
// name is defaulted here: check_supplier_fields refuses an empty one with its own message.
template <>
const RecordSpec<storage::SupplierFields>& WireRecord<storage::SupplierFields>::layout() {
  static const RecordSpec<storage::SupplierFields> s{
      "SupplierFields",
      {
          field<Text>("name", kDefaulted, &storage::SupplierFields::name),
          field<Text>("contact_person", kDefaulted, &storage::SupplierFields::contact_person),
          field<Text>("phone", kDefaulted, &storage::SupplierFields::phone),
          field<Text>("email", kDefaulted, &storage::SupplierFields::email),
          field<Text>("address", kDefaulted, &storage::SupplierFields::address),
          field<Text>("gstin", kDefaulted, &storage::SupplierFields::gstin),
          field<Text>("state_code", kDefaulted, &storage::SupplierFields::state_code),
          field<Text>("dl_no", kDefaulted, &storage::SupplierFields::dl_no),
          field<I64>("credit_days", kDefaulted, &storage::SupplierFields::credit_days),
          field<Text>("notes", kDefaulted, &storage::SupplierFields::notes),
      }};
  return s;
}

// The request id is required because a retry is recognised by it. The reference is defaulted since
// cash needs none; that a cheque needs its number is checked when the payment is recorded, not
// here.
template <>
const RecordSpec<SupplierPayInput>& WireRecord<SupplierPayInput>::layout() {
  static const RecordSpec<SupplierPayInput> s{
      "SupplierPayInput",
      {
          field<Id>("request_id", kRequired, &SupplierPayInput::request_id),
          field<Id>("supplier_id", kRequired, &SupplierPayInput::supplier_id),
          field<I64>("amount", kRequired, &SupplierPayInput::amount),
          field<Enum<domain::SupplierPayMode>>("mode", kRequired, &SupplierPayInput::mode),
          field<Text>("pay_ref", kDefaulted, &SupplierPayInput::pay_ref),
          field<Text>("note", kDefaulted, &SupplierPayInput::note),
      }};
  return s;
}

// One layout serves all kinds of ledger row, so whatever belongs to some kinds only is optional.
// An opening due, for example, is written without a payment mode. The texts are required, and a
// row with nothing to say sends them empty.
template <>
const RecordSpec<storage::SupplierLedgerRow>& WireRecord<storage::SupplierLedgerRow>::layout() {
  using R = storage::SupplierLedgerRow;
  static const RecordSpec<R> s{
      "SupplierLedgerRow",
      {
          field<Text>("date", kRequired, &R::date),
          field<I64>("at", kRequired, &R::at),
          field<Enum<SupplierLedgerKind>>("kind", kRequired, &R::kind),
          field<I64>("amount", kRequired, &R::amount),
          field<Opt<Enum<domain::SupplierPayMode>>>("mode", kOptional, &R::mode),
          field<Text>("pay_ref", kRequired, &R::pay_ref),
          field<Text>("note", kRequired, &R::note),
          field<Text>("reference", kRequired, &R::reference),
          field<Opt<Id>>("purchase_id", kOptional, &R::purchase_id),
          field<Opt<Id>>("return_id", kOptional, &R::return_id),
          field<Opt<Id>>("payment_id", kOptional, &R::payment_id),
          field<I64>("balance", kRequired, &R::balance),
          field<Opt<Text>>("by_name", kOptional, &R::by_name),
      }};
  return s;
}

// Holds the whole supplier and its ledger rows, so this layout follows changes to both of theirs.
// The range and the sums stand beside the rows as fields of their own.
template <>
const RecordSpec<SupplierStatement>& WireRecord<SupplierStatement>::layout() {
  using R = SupplierStatement;
  static const RecordSpec<R> s{
      "SupplierStatement",
      {
          field<Rec<storage::Supplier>>("supplier", kRequired, &R::supplier),
          field<Text>("from", kRequired, &R::from),
          field<Text>("to", kRequired, &R::to),
          field<I64>("opening", kRequired, &R::opening),
          field<ListOf<Rec<storage::SupplierLedgerRow>>>("rows", kRequired, &R::rows),
          field<I64>("closing", kRequired, &R::closing),
          field<I64>("debits", kRequired, &R::debits),
          field<I64>("credits", kRequired, &R::credits),
      }};
  return s;
}

// The amount is the sum paid, as a positive number: a payment of 400000 paise is answered as
// 400000, while the balance owed falls by that much.
template <>
const RecordSpec<storage::SupplierPayment>& WireRecord<storage::SupplierPayment>::layout() {
  using R = storage::SupplierPayment;
  static const RecordSpec<R> s{
      "SupplierPayment",
      {
          field<Id>("id", kRequired, &R::id),
          field<Id>("supplier_id", kRequired, &R::supplier_id),
          field<Text>("voucher_no", kRequired, &R::voucher_no),
          field<Text>("date", kRequired, &R::date),
          field<I64>("amount", kRequired, &R::amount),
          field<Enum<domain::SupplierPayMode>>("mode", kRequired, &R::mode),
          field<Text>("pay_ref", kRequired, &R::pay_ref),
          field<Text>("note", kRequired, &R::note),
          field<Opt<Text>>("by_name", kOptional, &R::by_name),
      }};
  return s;
}

// Two balances travel here and can differ. After a payment that leaves 600000 and a later entry of
// 200000, a reprint sends 600000 as balance_after and 800000 inside the supplier. printed_by is
// required, unlike the payment's by_name, because a voucher without a known printer is not
// answered.
template <>
const RecordSpec<SupplierVoucher>& WireRecord<SupplierVoucher>::layout() {
  using R = SupplierVoucher;
  static const RecordSpec<R> s{
      "SupplierVoucher",
      {
          field<Rec<storage::SupplierPayment>>("payment", kRequired, &R::payment),
          field<Rec<storage::Supplier>>("supplier", kRequired, &R::supplier),
          field<Rec<ShopSettings>>("shop", kRequired, &R::shop),
          field<I64>("balance_after", kRequired, &R::balance_after),
          field<Text>("amount_words", kRequired, &R::amount_words),
          field<Text>("printed_by", kRequired, &R::printed_by),
      }};
  return s;
}

// The query sits under its own key and must be present, even though the fields inside it are all
// defaulted.
template <>
const RecordSpec<ListSuppliersArgs>& WireRecord<ListSuppliersArgs>::layout() {
  static const RecordSpec<ListSuppliersArgs> s{
      "ListSuppliersArgs",
      {field<Rec<storage::SupplierQuery>>("query", kRequired, &ListSuppliersArgs::query)}};
  return s;
}

template <>
const RecordSpec<GetSupplierArgs>& WireRecord<GetSupplierArgs>::layout() {
  static const RecordSpec<GetSupplierArgs> s{"GetSupplierArgs",
                                             {field<Id>("id", kRequired, &GetSupplierArgs::id)}};
  return s;
}

// A missing id means a new supplier. When given, it carries the row's id and version together, so
// an edit can't leave out the version it was based on. `active` is required in both cases though
// it only counts for an edit. A missing opening_due has the same effect as 0: no opening row.
template <>
const RecordSpec<SaveSupplierArgs>& WireRecord<SaveSupplierArgs>::layout() {
  static const RecordSpec<SaveSupplierArgs> s{
      "SaveSupplierArgs",
      {
          field<Opt<IdVersion<storage::SupplierKey>>>("id", kOptional, &SaveSupplierArgs::id),
          field<Rec<storage::SupplierFields>>("input", kRequired, &SaveSupplierArgs::input),
          field<Flag>("active", kRequired, &SaveSupplierArgs::active),
          field<Opt<I64>>("opening_due", kOptional, &SaveSupplierArgs::opening_due),
      }};
  return s;
}

// Both ends of the range are required, so a caller has to choose the period; the dates travel as
// text.
template <>
const RecordSpec<SupplierLedgerArgs>& WireRecord<SupplierLedgerArgs>::layout() {
  static const RecordSpec<SupplierLedgerArgs> s{
      "SupplierLedgerArgs",
      {
          field<Id>("supplier_id", kRequired, &SupplierLedgerArgs::supplier_id),
          field<Text>("from", kRequired, &SupplierLedgerArgs::from),
          field<Text>("to", kRequired, &SupplierLedgerArgs::to),
      }};
  return s;
}

// The amount is a plain integer, so the layout itself sets no limit on its sign or size. A reason
// has to be sent with it.
template <>
const RecordSpec<AdjustSupplierArgs>& WireRecord<AdjustSupplierArgs>::layout() {
  static const RecordSpec<AdjustSupplierArgs> s{
      "AdjustSupplierArgs",
      {
          field<Id>("supplier_id", kRequired, &AdjustSupplierArgs::supplier_id),
          field<I64>("amount", kRequired, &AdjustSupplierArgs::amount),
          field<Text>("reason", kRequired, &AdjustSupplierArgs::reason),
      }};
  return s;
}

// The payment is wrapped under "input", the same key SaveSupplierArgs uses for its fields.
template <>
const RecordSpec<PaySupplierArgs>& WireRecord<PaySupplierArgs>::layout() {
  static const RecordSpec<PaySupplierArgs> s{
      "PaySupplierArgs",
      {field<Rec<SupplierPayInput>>("input", kRequired, &PaySupplierArgs::input)}};
  return s;
}

// The id is that of the payment's ledger row, not the printed voucher number. An id of another
// kind of row fits this layout and is refused later as "payment not found".
template <>
const RecordSpec<SupplierVoucherArgs>& WireRecord<SupplierVoucherArgs>::layout() {
  static const RecordSpec<SupplierVoucherArgs> s{
      "SupplierVoucherArgs", {field<Id>("id", kRequired, &SupplierVoucherArgs::id)}};
  return s;
}

}  // namespace rv::app::wire
