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

#include "app/frame/guards.hpp"
#include "app/wire/wire_enums.hpp"
#include "storage/identity.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

inline constexpr std::string_view kPurchaseOrdersTable = "purchase_orders";
inline constexpr std::string_view kPurchaseOrderLinesTable = "purchase_order_lines";

// What a bill needs to know of its order.
struct PoHead {
  storage::RowId id;
  std::string po_no;
  storage::RowId supplier_id;
  std::string supplier_name;
  PoStatus status = PoStatus::Open;
};

struct PoLineReceived {
  storage::RowId id;
  storage::RowId medicine_id;
  std::int64_t qty = 0;
  std::int64_t received = 0;
};

// Packs of one medicine that came on a bill line (qty + free).
struct PoReceipt {
  storage::RowId medicine_id;
  std::int64_t packs = 0;
};

// The order, whatever its deleted_at; NotFound "purchase order" when there is none. A stored
// status outside the five fails the read.
storage::StorageResult<PoHead> load_po_head(storage::Db& db, const storage::RowId& po_id);
// The order's live lines in position order.
storage::StorageResult<std::vector<PoLineReceived>> load_po_lines(storage::Db& db,
                                                                  const storage::RowId& po_id);
// Sets the order's status, and its closed_reason when a reason is given, moving its version.
// With an expected version the order must still carry it (Conflict otherwise); NotFound
// "purchase_orders" when there is no live order.
storage::StorageResult<void> set_po_status(storage::Db& db, const Actor& actor,
                                           const storage::RowId& po_id, PoStatus status,
                                           std::optional<std::int64_t> expected_version = std::nullopt,
                                           std::optional<std::string_view> reason = std::nullopt);
// Stamps sent_at (no version check); a later sending overwrites it.
storage::StorageResult<void> mark_po_sent(storage::Db& db, const Actor& actor,
                                          const storage::RowId& po_id, std::int64_t sent_at_ms);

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
