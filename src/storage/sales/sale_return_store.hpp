#pragma once
// The reads of saved sale returns, each with its lines. The caller holds the database lock.
#include <vector>

#include "storage/identity.hpp"
#include "storage/sales/sale_return.hpp"
#include "storage/sqlite.hpp"

namespace rv::storage {

// The live return; NotFound "return" otherwise. A stored refund_mode outside the payment
// modes is a column conversion error.
StorageResult<SaleReturn> get_sale_return(Db& db, const RowId& id);

// The bill's live returns, oldest first (ties in the order they were written); [] when none.
StorageResult<std::vector<SaleReturn>> list_bill_returns(Db& db, const RowId& sale_id);

}  // namespace rv::storage
