#pragma once
// Reading a posted bill and its lines, and the look-ups a new bill makes among the posted ones.
// The caller holds the database lock.
#include <optional>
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

// The bill an earlier posting with this request id made, whatever became of it.
StorageResult<std::optional<RowId>> find_purchase_by_request(Db& db, const RowId& request_id);

// A posted, live bill of the supplier with the same invoice number in any letter case.
// Cancelled bills free their number.
StorageResult<std::optional<PostedInvoice>> find_duplicate_invoice(Db& db, const RowId& supplier_id,
                                                                   std::string_view invoice_no);

// The medicine's newest posted purchase line with packs bought (free-only lines never count).
StorageResult<std::optional<LastBuy>> find_last_purchase_rate(Db& db, const RowId& medicine_id);

}  // namespace rv::storage
