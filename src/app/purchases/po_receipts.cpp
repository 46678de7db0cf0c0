#include "app/purchases/po_receipts.hpp"

#include <algorithm>

#include "app/purchases/purchase_orders.hpp"
#include "domain/try.hpp"
#include "storage/row_reads.hpp"
#include "storage/rows.hpp"

namespace rv::app {
namespace {

storage::StorageResult<void> write_received(storage::Db& db, const Actor& actor,
                                            const PoLineReceived& line) {
  return storage::update_row(db, kPurchaseOrderLinesTable, actor.identity, line.id, std::nullopt,
                             {{"received", line.received}});
}

}  // namespace

storage::StorageResult<PoHead> load_po_head(storage::Db& db, const storage::RowId& po_id) {
  RV_ASSIGN(auto row, db.query_row("SELECT id, po_no, supplier_id, supplier_name, status "
                                   "FROM purchase_orders WHERE id = ?1",
                                   po_id.text()));
  if (!row) return std::unexpected(storage::StorageError::not_found("purchase order"));
  PoHead head;
  RV_ASSIGN(head.id, storage::column_row_id(*row, 0));
  head.po_no = row->text(1);
  RV_ASSIGN(head.supplier_id, storage::column_row_id(*row, 2));
  head.supplier_name = row->text(3);
  auto status = parse_po_status(row->text(4));
  if (!status) return std::unexpected(storage::column_conversion_error(4, status.error()));
  head.status = *status;
  return head;
}

storage::StorageResult<std::vector<PoLineReceived>> load_po_lines(storage::Db& db,
                                                                  const storage::RowId& po_id) {
  RV_ASSIGN(auto stmt, db.prepare("SELECT id, medicine_id, qty, received FROM purchase_order_lines "
                                  "WHERE po_id = ?1 AND deleted_at IS NULL ORDER BY line_position"));
  stmt.bind(1, po_id.text());
  return storage::collect_rows(stmt, [](const storage::Stmt& s) -> storage::StorageResult<PoLineReceived> {
    PoLineReceived line;
    RV_ASSIGN(line.id, storage::column_row_id(s, 0));
    RV_ASSIGN(line.medicine_id, storage::column_row_id(s, 1));
    line.qty = s.int64(2);
    line.received = s.int64(3);
    return line;
  });
}

storage::StorageResult<void> set_po_status(storage::Db& db, const Actor& actor,
                                           const storage::RowId& po_id, PoStatus status,
                                           std::optional<std::int64_t> expected_version,
                                           std::optional<std::string_view> reason) {
  storage::Columns columns{{"status", wire::wire_name(status)}};
  if (reason) columns.push_back({"closed_reason", *reason});
  return storage::update_row(db, kPurchaseOrdersTable, actor.identity, po_id, expected_version, columns);
}

storage::StorageResult<void> mark_po_sent(storage::Db& db, const Actor& actor,
                                          const storage::RowId& po_id, std::int64_t sent_at_ms) {
  return storage::update_row(db, kPurchaseOrdersTable, actor.identity, po_id, std::nullopt,
                             {{"sent_at", sent_at_ms}});
}

storage::StorageResult<PoStatus> receive_against_po(storage::Db& db, const Actor& actor,
                                                    const storage::RowId& po_id,
                                                    const std::vector<PoReceipt>& receipts) {
  RV_ASSIGN(std::vector<PoLineReceived> lines, load_po_lines(db, po_id));
  for (const PoReceipt& receipt : receipts) {
    std::int64_t remaining = receipt.packs;
    for (PoLineReceived& line : lines) {
      if (line.medicine_id != receipt.medicine_id) continue;
      if (remaining < 1) break;
      const std::int64_t room = line.qty - line.received;
      if (room <= 0) continue;
      const std::int64_t take = std::min(room, remaining);
      line.received += take;
      remaining -= take;
      RV_TRY(write_received(db, actor, line));
    }
  }
  const bool all_in = std::ranges::all_of(lines, [](const auto& l) { return l.received >= l.qty; });
  const bool some_in = std::ranges::any_of(lines, [](const auto& l) { return l.received > 0; });
  const PoStatus status = all_in ? PoStatus::Received : some_in ? PoStatus::Partial : PoStatus::Open;
  RV_TRY(set_po_status(db, actor, po_id, status));
  return status;
}

storage::StorageResult<void> take_back_po_receipts(storage::Db& db, const Actor& actor,
                                                   const storage::RowId& po_id,
                                                   const std::vector<PoReceipt>& receipts) {
  RV_ASSIGN(PoHead head, load_po_head(db, po_id));
  RV_ASSIGN(std::vector<PoLineReceived> lines, load_po_lines(db, po_id));
  for (const PoReceipt& receipt : receipts) {
    std::int64_t remaining = receipt.packs;
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
      if (line->medicine_id != receipt.medicine_id) continue;
      if (remaining < 1) break;
      if (line->received == 0) continue;
      const std::int64_t take = std::min(line->received, remaining);
      line->received -= take;
      remaining -= take;
      RV_TRY(write_received(db, actor, *line));
    }
  }
  if (head.status == PoStatus::Partial || head.status == PoStatus::Received) {
    const bool some_in = std::ranges::any_of(lines, [](const auto& l) { return l.received > 0; });
    RV_TRY(set_po_status(db, actor, po_id, some_in ? PoStatus::Partial : PoStatus::Open));
  }
  return {};
}

}  // namespace rv::app
