#pragma once
// The `suppliers` table: its rows as added and changed, and every read of a Supplier. One select
// list (supplier_columns) and one row mapper serve the loader and the supplier list. The caller
// holds the database lock; the writers run inside the caller's transaction and nothing here
// begins or commits.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "storage/audit.hpp"
#include "storage/rows.hpp"
#include "storage/sqlite.hpp"
#include "storage/suppliers/supplier.hpp"

namespace rv::storage {

inline constexpr std::string_view kSuppliersTable = "suppliers";
inline constexpr std::string_view kSupplierLedgerTable = "supplier_ledger";

// The supplier's balance as a correlated sub-query over the ledger of `s`.
inline constexpr std::string_view kSupplierBalanceSql =
    "coalesce((SELECT sum(l.amount) FROM supplier_ledger l WHERE l.supplier_id = s.id), 0)";

// The supplier's row, as audit entries name it.
AuditEntity supplier_entity(const RowId& id);

// The 15 columns of a Supplier in field order, ending with "FROM suppliers s".
std::string_view supplier_columns();

// Reads the current row of a statement selecting supplier_columns().
StorageResult<Supplier> map_supplier_row(const Stmt& stmt);
// The next supplier of the statement, or none at the end.
StorageResult<std::optional<Supplier>> next_supplier_row(Stmt& stmt);

// A live supplier, active or not. None: NotFound "supplier".
StorageResult<Supplier> load_supplier(Db& db, const RowId& id);

// Another live supplier that clashes: the same non-empty GSTIN, or, when either GSTIN is
// empty, the same name after trimming and ASCII lower-casing. `own` is left out.
StorageResult<std::optional<RowId>> find_duplicate_supplier(Db& db, std::string_view name,
                                                            std::string_view gstin,
                                                            const std::optional<RowId>& own);

// The supplier row with the id the caller made; active takes the default 1.
StorageResult<void> insert_supplier(Db& db, const InstallIdentity& identity, const RowId& id,
                                    const SupplierFields& fields);
// A supplier's fields and whether it is active, with the version the user saw (Conflict
// otherwise; NotFound "suppliers" when it is gone).
StorageResult<void> update_supplier(Db& db, const InstallIdentity& identity, const RowId& id, std::int64_t version,
                                    const SupplierFields& fields, bool active);

// The supplier list: search by name, GSTIN prefix or phone, the active and dues filters, a
// page of at most 500, the number matching, and the shop's dues totals (whatever the filter).
StorageResult<SupplierPage> query_supplier_page(Db& db, const SupplierQuery& query);

}  // namespace rv::storage
