#pragma once
// A supplier's bill: the rows its posting and its cancellation write, the reads of a posted bill
// and its lines, and the look-ups a new bill makes among the posted ones. The caller holds the
// database lock; the writers run inside the caller's transaction and neither begin, commit nor
// audit.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "domain/domain_error.hpp"
#include "domain/enums.hpp"
#include "storage/identity.hpp"
#include "storage/purchases/purchase.hpp"
#include "storage/sqlite.hpp"

namespace rv::storage {

// The purchases row with the id the caller made.
StorageResult<void> insert_purchase(Db& db, const InstallIdentity& identity, const RowId& id,
                                    const NewPurchase& purchase);
// One purchase_lines row of the bill, under the line's own id and position; returned_units
// takes 0.
StorageResult<void> insert_purchase_line(Db& db, const InstallIdentity& identity, const RowId& purchase_id,
                                         const PurchaseLine& line);
// The bill cancelled at `at` by the identity's user, with the version the user saw (Conflict
// otherwise; NotFound "purchases" when it is gone).
StorageResult<void> mark_purchase_cancelled(Db& db, const InstallIdentity& identity, const RowId& id,
                                            std::int64_t version, std::string_view reason, std::int64_t at);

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
