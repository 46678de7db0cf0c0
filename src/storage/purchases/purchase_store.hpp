#pragma once
// Reading a posted bill and its lines. The caller holds the database lock.
#include <string_view>
#include <vector>

#include "domain/domain_error.hpp"
#include "domain/enums.hpp"
#include "storage/identity.hpp"
#include "storage/purchases/purchase.hpp"
#include "storage/sqlite.hpp"

namespace rv::storage {

// A stored bill status: "cancelled", or posted for anything else; never refuses.
domain::DomainResult<domain::DocStatus> parse_bill_status(std::string_view text);

// A live bill; NotFound "purchase" otherwise. A stored supply outside the three fails the read;
// a status other than "cancelled" reads as posted.
StorageResult<Purchase> load_purchase(Db& db, const RowId& id);
// Its live lines in position order.
StorageResult<std::vector<PurchaseLine>> load_purchase_lines(Db& db, const RowId& id);

}  // namespace rv::storage
