/*
 * Declares, without defining, the specialisations of WireRecord<T>::layout() that tie the supplier
 * types to their RecordSpec. C++ wants such a declaration in sight before any code would
 * instantiate the same member from the primary template, so code that reads or writes these types
 * has to include this header. Each function hands back a const reference, so callers share one
 * description and own nothing.
 */
#pragma once
// The wire layouts of the supplier records and of the supplier commands' arguments. One layout
// per record serves reading and writing alike.
#include "app/purchases/supplier_accounts.hpp"
#include "app/purchases/supplier_payments.hpp"
#include "app/purchases/supplier_save.hpp"
#include "app/wire/reader.hpp"
#include "storage/suppliers/supplier.hpp"

namespace rv::app::wire {
template <>
const RecordSpec<storage::Supplier>& WireRecord<storage::Supplier>::layout();
template <>
const RecordSpec<storage::SupplierPage>& WireRecord<storage::SupplierPage>::layout();
template <>
const RecordSpec<storage::SupplierQuery>& WireRecord<storage::SupplierQuery>::layout();
// The ten fields: every key may be left out.
template <>
const RecordSpec<storage::SupplierFields>& WireRecord<storage::SupplierFields>::layout();
template <>
const RecordSpec<SupplierPayInput>& WireRecord<SupplierPayInput>::layout();
template <>
const RecordSpec<storage::SupplierLedgerRow>& WireRecord<storage::SupplierLedgerRow>::layout();
template <>
const RecordSpec<SupplierStatement>& WireRecord<SupplierStatement>::layout();
template <>
const RecordSpec<storage::SupplierPayment>& WireRecord<storage::SupplierPayment>::layout();
template <>
const RecordSpec<SupplierVoucher>& WireRecord<SupplierVoucher>::layout();

// The argument structs of the commands start here. A new one needs its declaration here and a
// definition in one source file: declared but not defined, it fails at link time.
template <>
const RecordSpec<ListSuppliersArgs>& WireRecord<ListSuppliersArgs>::layout();
template <>
const RecordSpec<GetSupplierArgs>& WireRecord<GetSupplierArgs>::layout();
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
