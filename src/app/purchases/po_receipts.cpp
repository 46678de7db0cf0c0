/*
 * Spreads a bill's packs over the lines of a purchase order and takes them back again. Both
 * functions load the lines once, change the received counts in that copy while storing each
 * changed line, and work out the order's status from the copy. Neither opens a transaction, so
 * after a failure midway the caller's rollback has to undo the lines already written.
 */
#include "app/purchases/po_receipts.hpp"

#include <algorithm>

#include "storage/purchases/purchase_order_store.hpp"
#include "domain/try.hpp"
#include "storage/row_reads.hpp"

namespace rv::app {

storage::StorageResult<PoStatus> receive_against_po(storage::Db& db, const Actor& actor,
                                                    const storage::RowId& po_id,
                                                    const std::vector<PoReceipt>& receipts) {
  RV_ASSIGN(std::vector<storage::PoLineReceived> lines, storage::load_po_lines(db, po_id));
  for (const PoReceipt& receipt : receipts) {
    std::int64_t remaining = receipt.packs;
    // With lines of 5 and 10 packs and a receipt of 8, the first line takes 5 and the second 3. A
    // later receipt of the same medicine goes on from these counts.
    for (storage::PoLineReceived& line : lines) {
      if (line.medicine_id != receipt.medicine_id) continue;
      if (remaining < 1) break;
      const std::int64_t room = line.qty - line.received;
      // A full line is passed over. Packs left when no line has room are not counted anywhere, so
      // received is not raised above qty.
      if (room <= 0) continue;
      const std::int64_t take = std::min(room, remaining);
      line.received += take;
      remaining -= take;
      RV_TRY(storage::set_po_line_received(db, actor.identity, line.id, line.received));
    }
  }
  const bool all_in = std::ranges::all_of(lines, [](const auto& l) { return l.received >= l.qty; });
  const bool some_in = std::ranges::any_of(lines, [](const auto& l) { return l.received > 0; });
  const PoStatus status = all_in ? PoStatus::Received : some_in ? PoStatus::Partial : PoStatus::Open;
  RV_TRY(storage::set_po_status(db, actor.identity, po_id, status));
  return status;
}

storage::StorageResult<void> take_back_po_receipts(storage::Db& db, const Actor& actor,
                                                   const storage::RowId& po_id,
                                                   const std::vector<PoReceipt>& receipts) {
  RV_ASSIGN(storage::PoHead head, storage::load_po_head(db, po_id));
  RV_ASSIGN(std::vector<storage::PoLineReceived> lines, storage::load_po_lines(db, po_id));
  for (const PoReceipt& receipt : receipts) {
    std::int64_t remaining = receipt.packs;
    // With 5 and 3 received, taking back 4 empties the last line and takes 1 from the first,
    // leaving 4 and 0.
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
      if (line->medicine_id != receipt.medicine_id) continue;
      if (remaining < 1) break;
      if (line->received == 0) continue;
      const std::int64_t take = std::min(line->received, remaining);
      line->received -= take;
      remaining -= take;
      RV_TRY(storage::set_po_line_received(db, actor.identity, line->id, line->received));
    }
  }
  // A closed or cancelled order keeps its status, although its line counts have gone down.
  if (head.status == PoStatus::Partial || head.status == PoStatus::Received) {
    const bool some_in = std::ranges::any_of(lines, [](const auto& l) { return l.received > 0; });
    RV_TRY(storage::set_po_status(db, actor.identity, po_id, some_in ? PoStatus::Partial : PoStatus::Open));
  }
  return {};
}

}  // namespace rv::app
