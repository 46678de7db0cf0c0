#pragma once
// The supplier ledger: its rows appended, and the reads of a payment by its request id or its
// row, the balance right after a payment, the sums and posted bills a supplier's dues are spread
// over, and a statement's balance brought forward and rows. The caller holds the database lock;
// the writer runs inside the caller's transaction.
#include <optional>
#include <string_view>
#include <vector>

#include "storage/identity.hpp"
#include "storage/sqlite.hpp"
#include "storage/suppliers/supplier_ledger.hpp"

namespace rv::storage {

// The row with the id the caller made. The table's checks (payment sign and mode, one row per
// request id) fail the insert.
StorageResult<void> append_supplier_ledger_row(Db& db, const InstallIdentity& identity, const RowId& id,
                                               const SupplierLedgerEntry& entry);

// The ledger row carrying the request id, if any.
StorageResult<std::optional<SupplierPaymentHit>> find_supplier_payment_by_request(Db& db,
                                                                                  const RowId& request_id);

// The payment row, or none when the id names no payment. A stored mode outside the four fails
// the read.
StorageResult<std::optional<SupplierPayment>> load_supplier_payment(Db& db, const RowId& id);
// The sum of the supplier's rows up to and including the payment, in statement order.
StorageResult<domain::Paise> balance_after_payment(Db& db, const RowId& payment_id);

StorageResult<SupplierLedgerSums> load_supplier_ledger_sums(Db& db, const RowId& supplier_id);
// The supplier's posted, live bills in the order they claim credit: invoice date, entry time,
// insertion order.
StorageResult<std::vector<BillClaim>> load_bill_claims(Db& db, const RowId& supplier_id);

// The sum of the supplier's rows dated before `from`.
StorageResult<domain::Paise> supplier_balance_before(Db& db, const RowId& supplier_id,
                                                     std::string_view from);
// The rows dated from `from` to `to` (both inclusive, '' an open end) in statement order, their
// balance left 0. A stored kind or mode outside the known texts fails the read.
StorageResult<std::vector<SupplierLedgerRow>> load_supplier_ledger_rows(Db& db, const RowId& supplier_id,
                                                                       std::string_view from,
                                                                       std::string_view to);

}  // namespace rv::storage
