#pragma once
// The debit notes' tables: the bill line a note's line names, the lines that can still go back,
// writing a priced note, and reading one note or a filtered page. The caller holds the database
// lock and, for the write, the transaction; nothing here begins or commits.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "storage/identity.hpp"
#include "storage/purchases/purchase_return.hpp"
#include "storage/sqlite.hpp"

namespace rv::storage {

// A live bill line on a live bill; NotFound "purchase line" otherwise.
StorageResult<ReturnSourceLine> load_return_source_line(Db& db, const RowId& purchase_line_id);

struct ReturnableLinesFilter {
  RowId supplier_id;
  std::string_view q{};          // trimmed; "" for all: name, invoice or GRN number contain it,
                                 // or the batch number starts with it
  std::string_view expiring_by{};  // "" or "%Y-%m-%d": expiry on or before it
  std::int64_t limit = 0;
};

// The supplier's posted bill lines with units not yet back on a batch holding stock, by expiry,
// name and newest bill.
StorageResult<std::vector<ReturnableLine>> query_returnable_lines(Db& db,
                                                                  const ReturnableLinesFilter& filter);

// The note an earlier posting with this request id made, if any.
StorageResult<std::optional<RowId>> find_purchase_return_by_request(Db& db, const RowId& request_id);

// The note and its lines as new rows, and each bill line's returned units raised by what goes
// back on it.
StorageResult<void> insert_purchase_return(Db& tx, const InstallIdentity& identity, const RowId& id,
                                           const PurchaseReturnHeader& header,
                                           const std::vector<PurchaseReturnLine>& lines);

// The supplier's credit note against the note: credited at `credited_at` with its number, or,
// with none, the mark taken off. The version the user saw must still be the note's (Conflict
// otherwise; NotFound "purchase_returns" when it is gone).
StorageResult<void> set_purchase_return_credit(Db& db, const InstallIdentity& identity, const RowId& id,
                                               std::int64_t version, std::optional<std::int64_t> credited_at,
                                               std::string_view credit_ref);

// A live note; NotFound "debit note" otherwise.
StorageResult<PurchaseReturn> load_purchase_return(Db& db, const RowId& id);
// Its live lines by position.
StorageResult<std::vector<PurchaseReturnLine>> load_purchase_return_lines(Db& db, const RowId& id);

// Live notes by supplier, by a bill one of their lines came on, and by return date; newest first.
// The count and the amount cover every match; the limit is clamped to 1..500.
StorageResult<PurchaseReturnPage> query_purchase_returns(Db& db, const PReturnQuery& query);

}  // namespace rv::storage
