#pragma once
// The return store: the row writes of a return posting and the reads of saved returns.
//
// Every function runs on the caller's connection under the caller's database lock, and the
// writers inside the caller's transaction: none locks, begins, commits or audits. The table
// rules (to_khata + refunded = total, a refund names its mode, a reason, units above 0, one
// return per request, one live row per number, returned_units within the line) are the
// schema's; a write that breaks one fails and the caller rolls back.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "storage/identity.hpp"
#include "storage/sales/sale_return.hpp"
#include "storage/sqlite.hpp"

namespace rv::storage {

// The sale_returns row as the posting writes it.
struct NewSaleReturn {
  RowId request_id;
  std::string return_no;
  std::string fy;
  std::string return_date;
  RowId sale_id;
  bool credit_note = false;
  std::string reason;
  ReturnTotals totals;
  domain::Paise to_khata = 0;
  domain::Paise refunded = 0;
  std::optional<domain::PaymentMode> refund_mode;  // stored '' when none
};

StorageResult<void> insert_sale_return_row(Db& db, const InstallIdentity& identity, const RowId& id,
                                           const NewSaleReturn& ret);
StorageResult<void> insert_sale_return_line(Db& db, const InstallIdentity& identity,
                                            const RowId& return_id, const SaleReturnLine& line);
// returned_units of the bill's live line at `position` raised by `units`; NotFound "bill line"
// when there is no such line.
StorageResult<void> add_returned_units(Db& db, const InstallIdentity& identity, const RowId& sale_id,
                                       std::uint32_t position, std::int64_t units);

// The return saved for the request, deleted or not: a request id belongs to its return for good.
StorageResult<std::optional<RowId>> find_return_by_request(Db& db, const RowId& request_id);

// The live return with its lines by bill-line position; NotFound "return" otherwise. A stored
// refund mode outside the payment modes is a column conversion error.
StorageResult<SaleReturn> get_sale_return(Db& db, const RowId& id);
// The bill's live returns with their lines, oldest first (ties in insertion order).
StorageResult<std::vector<SaleReturn>> list_bill_returns(Db& db, const RowId& sale_id);

}  // namespace rv::storage
