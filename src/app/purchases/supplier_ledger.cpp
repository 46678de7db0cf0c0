/*
 * Appends rows to the supplier ledger and works out which bills a supplier's credit has paid. The
 * append checks the amount before it calls the store. The allocation writes nothing: it is
 * computed afresh from the ledger sums and the bill claims, so both reads need to see the same
 * state of the ledger.
 */
#include "app/purchases/supplier_ledger.hpp"

#include <algorithm>

#include "domain/try.hpp"
#include "storage/suppliers/supplier_ledger_store.hpp"

namespace rv::app {

storage::StorageResult<storage::RowId> append_supplier_ledger(storage::Db& db, const Actor& actor,
                                                              const SupplierLedgerEntry& e) {
  if (e.amount == 0) return std::unexpected(domain::DomainError::invalid("Amount can't be zero"));
  if (e.amount > domain::kMaxEnteredAmount || e.amount < -domain::kMaxEnteredAmount) {
    return std::unexpected(domain::amount_too_large_error());
  }
  const storage::RowId id = storage::new_row_id();
  RV_TRY(storage::append_supplier_ledger_row(db, actor.identity, id, e));
  return id;
}

domain::Paise SupplierDues::due_of(const storage::RowId& purchase_id) const {
  for (const auto& [id, due] : bill_dues) {
    if (id == purchase_id) return due;
  }
  return 0;
}

storage::StorageResult<SupplierDues> allocate_supplier_dues(storage::Db& db,
                                                            const storage::RowId& supplier_id) {
  RV_ASSIGN(storage::SupplierLedgerSums sums, storage::load_supplier_ledger_sums(db, supplier_id));
  domain::Paise credit = std::max<domain::Paise>(sums.credit, 0);

  // The un-billed due is the first claim and is not listed.
  const domain::Paise taken = std::min(std::max<domain::Paise>(sums.unbilled, 0), credit);
  credit -= taken;

  RV_ASSIGN(std::vector<storage::BillClaim> claims, storage::load_bill_claims(db, supplier_id));
  SupplierDues dues;
  dues.bill_dues.reserve(claims.size());
  for (const storage::BillClaim& claim : claims) {
    // Credit is used up in the order the claims are loaded. With 120000 of credit and 50000
    // un-billed, 70000 is left; a first bill of 100000 keeps 30000 due and a second of 80000 stays
    // whole. A total below zero takes no credit. Fully paid bills stay in the list with 0.
    const domain::Paise applied = std::min(std::max<domain::Paise>(claim.total, 0), credit);
    credit -= applied;
    dues.bill_dues.emplace_back(claim.purchase_id, claim.total - applied);
  }
  dues.unapplied = credit;
  return dues;
}

}  // namespace rv::app
