/*
 * Writes purchase orders and their lines, and reads them back as a single order, a filtered page,
 * or the shorter form a bill needs. The writers go through the shared row helpers, which take the
 * install identity, and return the first failure to the caller, whose transaction has to undo any
 * rows already written. The readers build their select lists from the row layouts, so a field is
 * added in one place. Most reads skip deleted rows; the lookup by request and the order head do
 * not.
 */
#include "storage/purchases/purchase_order_store.hpp"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "domain/try.hpp"
#include "domain/unicode.hpp"
#include "storage/like_pattern.hpp"
#include "storage/row_layout.hpp"
#include "storage/row_reads.hpp"
#include "storage/rows.hpp"

namespace rv::storage {

// The rows read here; a namespace of their own keeps the short kind names out of the file.
namespace order_rows {
using namespace row;

// Over purchase_orders o and the user who made it (u).
constexpr auto kOrder = row_layout(
    col<Id>("o.id", &PurchaseOrder::id),
    col<I64>("o.version", &PurchaseOrder::version),
    col<I64>("o.created_at", &PurchaseOrder::created_at),
    col<OptText>("u.display_name", &PurchaseOrder::by_name),
    col<Text>("o.po_no", &PurchaseOrder::po_no),
    col<Text>("o.order_date", &PurchaseOrder::order_date),
    col<Id>("o.supplier_id", &PurchaseOrder::supplier_id),
    col<Text>("o.supplier_name", &PurchaseOrder::supplier_name),
    col<Enum<&domain::parse_po_status>>("o.status", &PurchaseOrder::status),
    col<I64>("o.est_total", &PurchaseOrder::est_total),
    col<Text>("o.note", &PurchaseOrder::note),
    col<OptI64>("o.sent_at", &PurchaseOrder::sent_at),
    col<OptText>("o.closed_reason", &PurchaseOrder::closed_reason),
    col<I64>("(SELECT count(*) FROM purchase_order_lines l WHERE l.po_id = o.id AND l.deleted_at IS NULL)",
             &PurchaseOrder::items),
    col<I64>("(SELECT count(*) FROM purchases p WHERE p.po_id = o.id AND p.status = 'posted' "
             "AND p.deleted_at IS NULL)",
             &PurchaseOrder::bills));

// Bare column names do here, as in the two layouts below, because their queries read one table
// without a join.
constexpr auto kLine = row_layout(
    col<Id>("id", &PurchaseOrderLine::id),
    col<I64>("line_position", &PurchaseOrderLine::position),
    col<Id>("medicine_id", &PurchaseOrderLine::medicine_id),
    col<Text>("name", &PurchaseOrderLine::name),
    col<Text>("pack_label", &PurchaseOrderLine::pack_label),
    col<I64>("qty", &PurchaseOrderLine::qty),
    col<I64>("rate", &PurchaseOrderLine::rate),
    col<I64>("received", &PurchaseOrderLine::received));

constexpr auto kHead = row_layout(
    col<Id>("id", &PoHead::id),
    col<Text>("po_no", &PoHead::po_no),
    col<Id>("supplier_id", &PoHead::supplier_id),
    col<Text>("supplier_name", &PoHead::supplier_name),
    col<Enum<&domain::parse_po_status>>("status", &PoHead::status));

// Reads the same rows as kLine but only what is needed to match goods to a line: with qty 10 and
// received 4, six packs are still to come.
constexpr auto kReceived = row_layout(
    col<Id>("id", &PoLineReceived::id),
    col<Id>("medicine_id", &PoLineReceived::medicine_id),
    col<I64>("qty", &PoLineReceived::qty),
    col<I64>("received", &PoLineReceived::received));

}  // namespace order_rows

namespace {

// ?1 supplier id or '', ?2 live only (0/1), ?3 LIKE pattern or ''.
constexpr std::string_view kOrderWhere =
    "o.deleted_at IS NULL AND (?1 = '' OR o.supplier_id = ?1) "
    "AND (?2 = 0 OR o.status IN ('open','partial')) "
    "AND (?3 = '' OR o.po_no LIKE ?3 ESCAPE '\\' OR o.supplier_name LIKE ?3 ESCAPE '\\')";

}  // namespace

// The request id is stored with the order so that find_po_by_request can find it again when the
// same request comes back.
StorageResult<void> insert_purchase_order(Db& db, const InstallIdentity& identity, const RowId& id,
                                          const NewPurchaseOrder& o) {
  return insert_row(db, kPurchaseOrdersTable, identity, id,
                    {{"request_id", o.request_id},
                     {"po_no", o.po_no},
                     {"fy", o.fy},
                     {"order_date", o.order_date},
                     {"supplier_id", o.supplier_id},
                     {"supplier_name", o.supplier_name},
                     {"est_total", o.est_total},
                     {"note", o.note}});
}

// Stops at the first line that fails, with the earlier ones already inserted, so the caller must
// roll back. An empty list writes nothing and succeeds.
StorageResult<void> insert_po_lines(Db& db, const InstallIdentity& identity, const RowId& po_id,
                                    const std::vector<NewPoLine>& lines) {
  std::int64_t position = 0;
  for (const NewPoLine& line : lines) {
    // The position is raised before it is stored, so three lines get 1, 2 and 3. Each call starts
    // again from 1, so adding to an order that still has live lines would repeat positions.
    RV_TRY(insert_row(db, kPurchaseOrderLinesTable, identity, new_row_id(),
                      {{"po_id", po_id},
                       {"line_position", ++position},
                       {"medicine_id", line.medicine_id},
                       {"name", line.name},
                       {"pack_label", line.pack_label},
                       {"qty", line.qty},
                       {"rate", line.rate}}));
  }
  return {};
}

// Leaves the lines alone; to replace them, delete_po_lines has to come before insert_po_lines, or
// the new lines would be deleted with the old.
StorageResult<void> update_purchase_order(Db& db, const InstallIdentity& identity, const RowId& id,
                                          std::int64_t version, domain::Paise est_total, std::string_view note) {
  return update_row(db, kPurchaseOrdersTable, identity, id, version, {{"est_total", est_total}, {"note", note}});
}

StorageResult<void> delete_po_lines(Db& db, const InstallIdentity& identity, const RowId& po_id) {
  // Reads all the lines into memory before the first delete, so no open read walks the table while
  // its rows change. An order without live lines succeeds with nothing written.
  RV_ASSIGN(std::vector<PurchaseOrderLine> lines, load_purchase_order_lines(db, po_id));
  for (const PurchaseOrderLine& line : lines) RV_TRY(soft_delete(db, kPurchaseOrderLinesTable, identity, line.id));
  return {};
}

// The figure replaces the stored one and is not added to it: with 4 in and 3 more arriving, the
// caller passes 7. No version is checked, so the caller must have read the current figure under
// the same lock.
StorageResult<void> set_po_line_received(Db& db, const InstallIdentity& identity, const RowId& line_id,
                                         std::int64_t received) {
  return update_row(db, kPurchaseOrderLinesTable, identity, line_id, std::nullopt, {{"received", received}});
}

StorageResult<void> set_po_status(Db& db, const InstallIdentity& identity, const RowId& id, domain::PoStatus status,
                                  std::optional<std::int64_t> expected_version,
                                  std::optional<std::string_view> reason) {
  Columns columns{{"status", domain::enum_text(status)}};
  // Without a reason the column is left out of the update, so an earlier closed_reason stays. An
  // empty reason is still a reason and overwrites it.
  if (reason) columns.push_back({"closed_reason", *reason});
  return update_row(db, kPurchaseOrdersTable, identity, id, expected_version, columns);
}

StorageResult<void> mark_po_sent(Db& db, const InstallIdentity& identity, const RowId& id, std::int64_t sent_at) {
  return update_row(db, kPurchaseOrdersTable, identity, id, std::nullopt, {{"sent_at", sent_at}});
}

// The left join keeps an order whose maker has no user row; by_name is then empty.
StorageResult<PurchaseOrder> load_purchase_order(Db& db, const RowId& id) {
  static const std::string sql = fmt::format(
      "SELECT {} FROM purchase_orders o LEFT JOIN users u ON u.id = o.created_by "
      "WHERE o.id = ?1 AND o.deleted_at IS NULL",
      row::select_list(order_rows::kOrder));
  RV_ASSIGN(auto found, db.query_row(sql, id.text()));
  // A failed query has already returned above, so this is reached only when the order is absent or
  // deleted.
  if (!found) return std::unexpected(StorageError::not_found("purchase order"));
  return row::read_row(order_rows::kOrder, *found);
}

StorageResult<std::vector<PurchaseOrderLine>> load_purchase_order_lines(Db& db, const RowId& po_id) {
  static const std::string sql = fmt::format(
      "SELECT {} FROM purchase_order_lines WHERE po_id = ?1 AND deleted_at IS NULL "
      "ORDER BY line_position",
      row::select_list(order_rows::kLine));
  RV_ASSIGN(auto stmt, db.prepare(sql));
  stmt.bind(1, po_id.text());
  return collect_rows(stmt, row::row_reader(order_rows::kLine));
}

// The SQL text is fixed and the filters are switched off by value: '' for supplier and search, 0
// for live only. Count and page share kOrderWhere, so both must bind these three in the same
// order, ?1 to ?3.
StorageResult<PoPage> query_purchase_orders(Db& db, const PoQuery& query) {
  const std::string supplier = query.supplier_id ? query.supplier_id->text() : std::string();
  const std::int64_t live = query.live_only ? 1 : 0;
  const std::string text(domain::trim_unicode(query.q));
  // The typed text is escaped before the outer wildcards go on, so only those two act as
  // wildcards: " apex " becomes %apex%. A blank search must stay '' because %% would not switch
  // the condition off.
  const std::string pattern = text.empty() ? std::string() : "%" + escape_like(text) + "%";

  PoPage page;
  static const std::string count_sql =
      fmt::format("SELECT count(*) FROM purchase_orders o WHERE {}", kOrderWhere);
  RV_ASSIGN(page.total, db.query_int(count_sql, supplier, live, pattern));

  static const std::string page_sql = fmt::format(
      "SELECT {} FROM purchase_orders o LEFT JOIN users u ON u.id = o.created_by WHERE {} "
      "ORDER BY o.order_date DESC, o.created_at DESC LIMIT ?4 OFFSET ?5",
      row::select_list(order_rows::kOrder), kOrderWhere);
  RV_ASSIGN(auto stmt, db.prepare(page_sql));
  // Limit and offset follow the filters as ?4 and ?5. A limit of 0 becomes 1 and 900 becomes 500;
  // an offset of -5 becomes 0.
  stmt.bind_all(supplier, live, pattern, std::clamp<std::int64_t>(query.limit, 1, 500),
                std::max<std::int64_t>(query.offset, 0));
  RV_ASSIGN(page.rows, collect_rows(stmt, row::row_reader(order_rows::kOrder)));
  return page;
}

// Finding nothing is a success with an empty optional, not NotFound, so a caller can tell a new
// request from a failed read. An order deleted since is still found.
StorageResult<std::optional<RowId>> find_po_by_request(Db& db, const RowId& request_id) {
  RV_ASSIGN(auto found, db.query_row("SELECT id FROM purchase_orders WHERE request_id = ?1", request_id.text()));
  if (!found) return std::optional<RowId>{};
  RV_ASSIGN(RowId id, column_row_id(*found, 0));
  return std::optional<RowId>{id};
}

// Leaves out the deleted_at test that load_purchase_order has, so a bill can still show the number
// and supplier of an order deleted after it was raised.
StorageResult<PoHead> load_po_head(Db& db, const RowId& po_id) {
  static const std::string sql = fmt::format("SELECT {} FROM purchase_orders WHERE id = ?1",
                                             row::select_list(order_rows::kHead));
  RV_ASSIGN(auto found, db.query_row(sql, po_id.text()));
  if (!found) return std::unexpected(StorageError::not_found("purchase order"));
  return row::read_row(order_rows::kHead, *found);
}

// Keeps the same filter and order as load_purchase_order_lines, so while nothing changes in
// between, both lists hold the same lines at the same index.
StorageResult<std::vector<PoLineReceived>> load_po_lines(Db& db, const RowId& po_id) {
  static const std::string sql = fmt::format(
      "SELECT {} FROM purchase_order_lines WHERE po_id = ?1 AND deleted_at IS NULL "
      "ORDER BY line_position",
      row::select_list(order_rows::kReceived));
  RV_ASSIGN(auto stmt, db.prepare(sql));
  stmt.bind(1, po_id.text());
  return collect_rows(stmt, row::row_reader(order_rows::kReceived));
}

}  // namespace rv::storage
