/*
 * Reads purchase orders from the database and turns the rows into the header's structs; it stores
 * nothing. The single read and the paged list share one column list and one row mapper, and the
 * list's count and page share one filter, so the total counts the same orders the pages walk
 * through. Values travel from SQL to struct by position, which ties the column text and the mapper
 * together. A status the enum does not know is answered as an error.
 */
#include "app/purchases/purchase_orders.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "domain/try.hpp"
#include "domain/unicode.hpp"
#include "storage/like_pattern.hpp"
#include "storage/row_reads.hpp"
#include "storage/rows.hpp"

namespace rv::app {
namespace {

// map_order reads these by index, 0 to 14, so a column added or moved here has to move there as
// well. The counts are subselects and not joins: an order with 3 lines and 2 bills stays one row,
// where joining both tables would give six.
constexpr std::string_view kOrderColumns =
    "o.id, o.version, o.created_at, u.display_name, o.po_no, o.order_date, o.supplier_id, "
    "o.supplier_name, o.status, o.est_total, o.note, o.sent_at, o.closed_reason, "
    "(SELECT count(*) FROM purchase_order_lines l WHERE l.po_id = o.id AND l.deleted_at IS NULL), "
    "(SELECT count(*) FROM purchases p WHERE p.po_id = o.id AND p.status = 'posted' "
    "AND p.deleted_at IS NULL)";

// ?1 supplier id or '', ?2 live only (0/1), ?3 LIKE pattern or ''.
constexpr std::string_view kOrderWhere =
    "o.deleted_at IS NULL AND (?1 = '' OR o.supplier_id = ?1) "
    "AND (?2 = 0 OR o.status IN ('open','partial')) "
    "AND (?3 = '' OR o.po_no LIKE ?3 ESCAPE '\\' OR o.supplier_name LIKE ?3 ESCAPE '\\')";

storage::StorageResult<PurchaseOrder> map_order(const storage::Stmt& s) {
  PurchaseOrder o;
  RV_ASSIGN(o.id, storage::column_row_id(s, 0));
  o.version = s.int64(1);
  o.created_at = s.int64(2);
  o.by_name = s.opt_text(3);
  o.po_no = s.text(4);
  o.order_date = s.text(5);
  RV_ASSIGN(o.supplier_id, storage::column_row_id(s, 6));
  o.supplier_name = s.text(7);
  auto status = parse_po_status(s.text(8));
  // An unknown status is reported against column 8 instead of leaving the default Open, which
  // would show a broken row as a live order.
  if (!status) return std::unexpected(storage::column_conversion_error(8, status.error()));
  o.status = *status;
  o.est_total = s.int64(9);
  o.note = s.text(10);
  o.sent_at = s.opt_int64(11);
  o.closed_reason = s.opt_text(12);
  o.items = s.int64(13);
  o.bills = s.int64(14);
  return o;
}

storage::StorageResult<PurchaseOrderLine> map_order_line(const storage::Stmt& s) {
  PurchaseOrderLine l;
  RV_ASSIGN(l.id, storage::column_row_id(s, 0));
  l.position = s.int64(1);
  RV_ASSIGN(l.medicine_id, storage::column_row_id(s, 2));
  l.name = s.text(3);
  l.pack_label = s.text(4);
  l.qty = s.int64(5);
  l.rate = s.int64(6);
  l.received = s.int64(7);
  return l;
}

}  // namespace

storage::StorageResult<PurchaseOrder> load_purchase_order(storage::Db& db, const storage::RowId& id) {
  // Built once, on the first call. The LEFT JOIN keeps an order whose maker has no users row;
  // by_name is then empty.
  static const std::string sql = fmt::format(
      "SELECT {} FROM purchase_orders o LEFT JOIN users u ON u.id = o.created_by "
      "WHERE o.id = ?1 AND o.deleted_at IS NULL",
      kOrderColumns);
  RV_ASSIGN(auto row, db.query_row(sql, id.text()));
  if (!row) return std::unexpected(storage::StorageError::not_found("purchase order"));
  return map_order(*row);
}

storage::StorageResult<std::vector<PurchaseOrderLine>> load_purchase_order_lines(
    storage::Db& db, const storage::RowId& po_id) {
  RV_ASSIGN(auto stmt, db.prepare("SELECT id, line_position, medicine_id, name, pack_label, qty, rate, "
                                  "received FROM purchase_order_lines "
                                  "WHERE po_id = ?1 AND deleted_at IS NULL ORDER BY line_position"));
  stmt.bind(1, po_id.text());
  return storage::collect_rows(stmt, map_order_line);
}

domain::DomainResult<PoStatus> parse_po_status(std::string_view text) {
  auto status = wire::enum_from_name<PoStatus>(text);
  if (!status) {
    return std::unexpected(domain::DomainError::invalid(fmt::format("order status {}", text)));
  }
  return *status;
}

storage::StorageResult<PoPage> query_purchase_orders(storage::Db& db, const PoQuery& query) {
  const std::string supplier = query.supplier_id ? query.supplier_id->text() : std::string();
  const std::int64_t live = query.live_only ? 1 : 0;
  const std::string text(domain::trim_unicode(query.q));
  // Blank text gives an empty pattern, which switches the search off. Escaping makes a typed % or
  // _ match itself, in step with the ESCAPE clause of kOrderWhere.
  const std::string pattern = text.empty() ? std::string() : "%" + storage::escape_like(text) + "%";

  PoPage page;
  static const std::string count_sql = fmt::format("SELECT count(*) FROM purchase_orders o WHERE {}", kOrderWhere);
  RV_ASSIGN(page.total, db.query_int(count_sql, supplier, live, pattern));

  static const std::string page_sql = fmt::format(
      "SELECT {} FROM purchase_orders o LEFT JOIN users u ON u.id = o.created_by WHERE {} "
      "ORDER BY o.order_date DESC, o.created_at DESC LIMIT ?4 OFFSET ?5",
      kOrderColumns, kOrderWhere);
  RV_ASSIGN(auto stmt, db.prepare(page_sql));
  // The order matters: the first three fill the filter's ?1 to ?3, then come limit and offset. A
  // limit left at 0 gives one row, 1000 gives at most 500.
  stmt.bind_all(supplier, live, pattern, std::clamp<std::int64_t>(query.limit, 1, 500),
                std::max<std::int64_t>(query.offset, 0));
  RV_ASSIGN(page.rows, storage::collect_rows(stmt, map_order));
  return page;
}

}  // namespace rv::app
