#pragma once
// The bill store: the row writes of a posting and the reads of a bill by its id or by the
// request that made it.
//
// Every function runs on the caller's connection under the caller's database lock, and the
// writers inside the caller's transaction: none locks, begins, commits or audits. The table
// rules (paid + credit = grand_total, rate at most mrp, amounts above 0, one bill per request,
// one live row per bill number) are the schema's; a write that breaks one fails and the
// caller rolls back.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/identity.hpp"
#include "storage/sales/sale.hpp"
#include "storage/sqlite.hpp"

namespace rv::storage {

// The bill row as the posting writes it; status takes the default "posted".
struct NewSale {
  RowId request_id;
  std::string bill_no;
  std::string fy;         // financial-year label of bill_date
  std::string bill_date;  // "%Y-%m-%d"
  BillParty party;
  domain::Supply supply = domain::Supply::Intra;
  domain::DocTotals totals;  // exact is not stored
  domain::Paise paid = 0;
  domain::Paise credit = 0;
  std::string pharmacist_name;
  std::string pharmacist_reg;
  std::string schedule_reason;  // empty when none was needed
};

// The sales row with the id the caller made.
StorageResult<void> insert_sale(Db& db, const InstallIdentity& identity, const RowId& id,
                                const NewSale& sale);
// One sale_lines row at `position` (0-based order on the bill); returned_units takes 0.
StorageResult<void> insert_sale_line(Db& db, const InstallIdentity& identity,
                                     const RowId& sale_id, std::int64_t position,
                                     const SaleLine& line);
// One sale_payments row, credit payments included.
StorageResult<void> insert_sale_payment(Db& db, const InstallIdentity& identity,
                                        const RowId& sale_id, const SalePayment& payment);

// The bill cancelled at `at` by the identity's user, with the version the user saw (Conflict
// otherwise; NotFound "sales" when it is gone).
StorageResult<void> mark_sale_cancelled(Db& db, const InstallIdentity& identity, const RowId& id,
                                        std::int64_t version, std::string_view reason, std::int64_t at);

// The live bill; NotFound "bill" otherwise. A stored supply outside the three values is a
// column conversion error.
StorageResult<Sale> get_sale(Db& db, const RowId& id);

// The bill stored for the request, whatever its status, soft-deleted ones included: a request
// id, once used, belongs to that bill for good.
StorageResult<std::optional<RowId>> find_sale_by_request(Db& db, const RowId& request_id);

// The request id the bill was posted under, whatever its status; NotFound "bill" when there is
// no such bill.
StorageResult<RowId> load_sale_request_id(Db& db, const RowId& sale_id);

// The customer's newest live posted bill, if any.
StorageResult<std::optional<RowId>> find_last_posted_sale(Db& db, const RowId& customer_id);

// Whether any live return was made against the bill.
StorageResult<bool> sale_has_returns(Db& db, const RowId& sale_id);

// The bill's live lines in position order; a stored schedule that does not parse is a column
// conversion error.
StorageResult<std::vector<SaleLine>> list_sale_lines(Db& db, const RowId& sale_id);

// The medicines on the bill's live lines that are not sold loose now, each once.
StorageResult<std::vector<RowId>> list_unloose_sale_medicines(Db& db, const RowId& sale_id);

// The bill's live payments in the order they were written.
StorageResult<std::vector<SalePayment>> list_sale_payments(Db& db, const RowId& sale_id);

}  // namespace rv::storage
