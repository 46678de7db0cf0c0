#pragma once
// The supplier ledger: what the shop owes each supplier as one append-only ledger. Every
// change of the debt is a new row with a signed amount (+ owes more, − owes less), and a
// balance is always the sum of the rows. Every writer goes through append_supplier_ledger,
// inside its own transaction: the supplier save (opening), purchase posting (purchase and the
// payment made on delivery), payments, debit notes (return), cancellations and corrections.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/base/app_error.hpp"
#include "app/base/guards.hpp"
#include "app/wire/wire_enums.hpp"
#include "domain/enums.hpp"
#include "domain/money.hpp"
#include "storage/identity.hpp"
#include "storage/sqlite.hpp"
#include "storage/suppliers/supplier_ledger.hpp"

namespace rv::app {

using storage::SupplierLedgerEntry;
using storage::SupplierLedgerKind;
using storage::SupplierLedgerRef;

}  // namespace rv::app

namespace rv::app::wire {
template <>
struct WireEnum<SupplierLedgerKind> {
  static constexpr auto names = storage::kSupplierLedgerKindNames;
};
}  // namespace rv::app::wire

namespace rv::app {

// Writes one row inside the caller's open transaction, stamped with the actor; answers its id.
// Amount 0: Domain Invalid "Amount can't be zero"; an amount beyond ₹10,00,00,000 either way:
// "Amount is too large" (so the database's sums of a ledger can never overflow); nothing is
// written. The table's checks (payment sign and mode, one row per request id) fail the insert.
storage::StorageResult<storage::RowId> append_supplier_ledger(storage::Db& db, const Actor& actor,
                                                              const SupplierLedgerEntry& entry);

// The supplier's debt spread over its posted bills, oldest claim first.
struct SupplierDues {
  std::vector<std::pair<storage::RowId, domain::Paise>> bill_dues;  // (purchase, outstanding)
  domain::Paise unapplied = 0;  // credit left over (an advance), never below 0

  // The bill's outstanding; 0 when the bill is not in the list (cancelled, another supplier's).
  domain::Paise due_of(const storage::RowId& purchase_id) const;
};

// Credit (payments, debit notes, negative corrections) pays the opening dues and positive
// corrections first, then the posted bills by invoice date, entry time and insertion order.
storage::StorageResult<SupplierDues> allocate_supplier_dues(storage::Db& db,
                                                            const storage::RowId& supplier_id);

}  // namespace rv::app
