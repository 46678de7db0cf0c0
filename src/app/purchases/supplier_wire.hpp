#pragma once
// The wire layouts of the supplier records and of the supplier commands' arguments. One layout
// per record serves reading and writing alike.
#include "app/purchases/supplier_accounts.hpp"
#include "app/purchases/supplier_payments.hpp"
#include "app/purchases/supplier_save.hpp"
#include "app/wire/reader.hpp"
#include "storage/suppliers/supplier.hpp"

namespace rv::app::wire {
// id, name, contact_person, phone, email, address, gstin, state_code, dl_no, credit_days,
// notes, active, version, balance, last_purchase_at.
template <>
const RecordSpec<storage::Supplier>& WireRecord<storage::Supplier>::layout();
// rows, total, total_due, with_dues.
template <>
const RecordSpec<storage::SupplierPage>& WireRecord<storage::SupplierPage>::layout();
// q, dues_only, include_inactive, limit, offset: every key may be left out.
template <>
const RecordSpec<storage::SupplierQuery>& WireRecord<storage::SupplierQuery>::layout();
// The ten fields: every key may be left out.
template <>
const RecordSpec<storage::SupplierFields>& WireRecord<storage::SupplierFields>::layout();
// request_id, supplier_id, amount, mode; pay_ref and note may be left out.
template <>
const RecordSpec<SupplierPayInput>& WireRecord<SupplierPayInput>::layout();
// date, at, kind, amount, mode, pay_ref, note, reference, purchase_id, return_id, payment_id,
// balance, by_name.
template <>
const RecordSpec<storage::SupplierLedgerRow>& WireRecord<storage::SupplierLedgerRow>::layout();
// supplier, from, to, opening, rows, closing, debits, credits.
template <>
const RecordSpec<SupplierStatement>& WireRecord<SupplierStatement>::layout();
// id, supplier_id, voucher_no, date, amount, mode, pay_ref, note, by_name.
template <>
const RecordSpec<storage::SupplierPayment>& WireRecord<storage::SupplierPayment>::layout();
// payment, supplier, shop, balance_after, amount_words, printed_by.
template <>
const RecordSpec<SupplierVoucher>& WireRecord<SupplierVoucher>::layout();

template <>
const RecordSpec<ListSuppliersArgs>& WireRecord<ListSuppliersArgs>::layout();
template <>
const RecordSpec<GetSupplierArgs>& WireRecord<GetSupplierArgs>::layout();
// id (absent or null for a new supplier, else [id, version]), input, active, opening_due.
template <>
const RecordSpec<SaveSupplierArgs>& WireRecord<SaveSupplierArgs>::layout();
template <>
const RecordSpec<SupplierLedgerArgs>& WireRecord<SupplierLedgerArgs>::layout();
template <>
const RecordSpec<AdjustSupplierArgs>& WireRecord<AdjustSupplierArgs>::layout();
template <>
const RecordSpec<PaySupplierArgs>& WireRecord<PaySupplierArgs>::layout();
template <>
const RecordSpec<SupplierVoucherArgs>& WireRecord<SupplierVoucherArgs>::layout();
}  // namespace rv::app::wire
