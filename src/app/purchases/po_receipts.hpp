#pragma once
// What a purchase bill does to the purchase order its goods came against: posting counts the
// bill's packs into the order's lines (first line first) and moves the order to partial or
// received; cancelling the bill takes the packs back (last line first) and reopens the order.
// Everything runs inside the caller's transaction under the caller's database lock.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/guards.hpp"
#include "app/wire/wire_enums.hpp"
#include "storage/identity.hpp"
#include "storage/purchases/purchase_order.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

// Packs of one medicine that came on a bill line (qty + free).
struct PoReceipt {
  storage::RowId medicine_id;
  std::int64_t packs = 0;
};

// Counts the receipts into the order's lines, each line up to its qty, and sets the order to
// received (every line full), partial (something received) or open. Answers the new status.
storage::StorageResult<PoStatus> receive_against_po(storage::Db& db, const Actor& actor,
                                                    const storage::RowId& po_id,
                                                    const std::vector<PoReceipt>& receipts);

// Takes the receipts back from the order's lines, last line first; a partial or received order
// becomes partial while something is still received, else open; other statuses stay.
storage::StorageResult<void> take_back_po_receipts(storage::Db& db, const Actor& actor,
                                                   const storage::RowId& po_id,
                                                   const std::vector<PoReceipt>& receipts);

}  // namespace rv::app
