#pragma once
// The supplier records as the purchasing operations name them; they live in storage/suppliers.
#include "storage/suppliers/supplier.hpp"
#include "storage/suppliers/supplier_store.hpp"

namespace rv::app {

using storage::Supplier;
using storage::SupplierFields;
using storage::SupplierKey;
using storage::SupplierPage;
using storage::SupplierQuery;

using storage::find_duplicate_supplier;
using storage::kSupplierLedgerTable;
using storage::kSuppliersTable;
using storage::load_supplier;
using storage::query_supplier_page;
using storage::supplier_entity;
using storage::supplier_values;

}  // namespace rv::app
