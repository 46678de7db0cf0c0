/*
 * Writes prescription orders and their lines, and reads them back with figures computed from other
 * tables. Writes go through the row helpers, which add the version step and the change-log entry;
 * making or editing an order takes several of them, so the caller must hold one transaction around
 * the call. Status changes after creation meet in one private function that moves the status and
 * its time together. Reads are built from column layouts, each pairing an SQL expression with the
 * field it fills, so the select list and the row reader stay in step. The layouts also fix which
 * placeholder holds the date, and the statements number their other parameters around it.
 */
#include "storage/rx_orders/rx_order_store.hpp"

#include <fmt/format.h>

#include "domain/try.hpp"
#include "storage/row_layout.hpp"
#include "storage/row_reads.hpp"
#include "storage/rows.hpp"

namespace rv::storage {

namespace {

// The ten columns an order is made with and an edit rewrites.
Columns rx_order_columns(const RxOrderData& d) {
  // A customer_id without a value is written as NULL, so an edit that drops the customer clears
  // the old link. The order number, the request ids and the status are left out on purpose: an
  // edit must not touch them. The lines are rows of their own and are written separately.
  return {{"source", domain::enum_text(d.source)},
          {"customer_id", d.customer_id},
          {"customer_name", d.customer_name},
          {"customer_phone", d.customer_phone},
          {"address", d.address},
          {"patient_name", d.patient_name},
          {"prescriber_name", d.prescriber_name},
          {"delivery", domain::enum_text(d.delivery)},
          {"due_by", d.due_by},
          {"note", d.note}};
}

// Gives back the new ids in the order of the lines passed in; no lines give an empty list. A
// failure part-way leaves the earlier lines written until the caller rolls back.
StorageResult<std::vector<RowId>> insert_rx_lines(Db& db, const InstallIdentity& identity, const RowId& order_id,
                                                  const std::vector<RxLineData>& lines) {
  std::vector<RowId> ids;
  ids.reserve(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const RxLineData& line = lines[i];
    const RowId id = new_row_id();
    // Positions count from 1, so the line at index 0 is stored as 1. The packed mark is not named
    // and takes the table's default.
    RV_TRY(insert_row(db, kRxOrderLinesTable, identity, id,
                      {{"order_id", order_id},
                       {"line_position", static_cast<std::int64_t>(i + 1)},
                       {"medicine_id", line.medicine_id},
                       {"name", line.name},
                       {"units", line.units},
                       {"note", line.note}}));
    ids.push_back(id);
  }
  return ids;
}

// The extra columns go into the same UPDATE, so a move and its reason or bill cost one version
// step and one change-log entry. Setting status_at with the status matters to the board, which
// sorts by it and uses it to decide which closed orders still show. Without an expected version,
// whatever version the live row has is accepted.
StorageResult<void> update_rx_status(Db& db, const InstallIdentity& identity, const RowId& id,
                                     std::optional<std::int64_t> expected_version, domain::RxStatus status,
                                     std::int64_t at, Columns extra = {}) {
  Columns columns{{"status", domain::enum_text(status)}, {"status_at", at}};
  for (auto& column : extra) columns.push_back(std::move(column));
  return update_row(db, kRxOrdersTable, identity, id, expected_version, columns);
}

}  // namespace

// One reading of the clock serves the row's creation time and status_at, so a new order has been
// in the queue since exactly the moment it was made. The order row is written before the lines
// that refer to it. The ids returned are those of the lines.
StorageResult<std::vector<RowId>> insert_rx_order(Db& db, const InstallIdentity& identity, const RowId& id,
                                                  std::int64_t now, const NewRxOrder& made,
                                                  const RxOrderData& data) {
  Columns columns = rx_order_columns(data);
  columns.push_back({"request_id", made.request_id});
  columns.push_back({"order_no", made.order_no});
  columns.push_back({"fy", made.fy});
  columns.push_back({"bill_request_id", made.bill_request_id});
  columns.push_back({"status", domain::enum_text(domain::RxStatus::Queue)});
  columns.push_back({"status_at", now});
  RV_TRY(insert_row_at(db, kRxOrdersTable, identity, id, now, columns));
  return insert_rx_lines(db, identity, id, data.lines);
}

// The order row is updated first because that checks the version: a stale edit ends in Conflict
// before any line is touched. Lines are replaced, not matched, so they get new ids and lose their
// packed marks. Going from three lines to two makes one update, three soft deletes and two
// inserts, six change-log entries in all. The old lines must still be live, since deleting one
// twice fails with NotFound.
StorageResult<std::vector<RowId>> rewrite_rx_order_rows(Db& db, const InstallIdentity& identity, const RowId& id,
                                                        std::int64_t version, const RxOrderData& data,
                                                        const std::vector<RxOrderLine>& old_lines) {
  RV_TRY(update_row(db, kRxOrdersTable, identity, id, version, rx_order_columns(data)));
  for (const RxOrderLine& old : old_lines) RV_TRY(soft_delete(db, kRxOrderLinesTable, identity, old.id));
  return insert_rx_lines(db, identity, id, data.lines);
}

// Changes the line's row only: the order keeps its version, so ticking a line does not make an
// edit of the order stale. No version is checked, so the last tick wins. The flag is stored as 1
// or 0, and the order's packed count looks for 1.
StorageResult<void> set_rx_line_packed(Db& db, const InstallIdentity& identity, const RowId& line_id, bool packed) {
  return update_row(db, kRxOrderLinesTable, identity, line_id, std::nullopt, {{"packed", packed}});
}

// Leaves hold_reason and cancel_reason as they are, unlike move_rx_order.
StorageResult<void> set_rx_status(Db& db, const InstallIdentity& identity, const RowId& id,
                                  std::optional<std::int64_t> expected_version, domain::RxStatus status,
                                  std::int64_t at) {
  return update_rx_status(db, identity, id, expected_version, status, at);
}

StorageResult<void> move_rx_order(Db& db, const InstallIdentity& identity, const RowId& id, std::int64_t version,
                                  domain::RxStatus to, std::int64_t at, std::string_view reason) {
  // The default clears the hold reason, so an order on hold for "no stock" that moves to packing
  // loses that text. A cancellation replaces this column with cancel_reason, so the hold reason
  // stays on the row. For other target statuses the given reason is not stored.
  Column noted{"hold_reason", ""};
  if (to == domain::RxStatus::OnHold) noted = {"hold_reason", reason};
  if (to == domain::RxStatus::Cancelled) noted = {"cancel_reason", reason};
  return update_rx_status(db, identity, id, version, to, at, {std::move(noted)});
}

// Checks no version, so an edit made since the caller read the order does not block the delivery.
// The sale id stored here is what the order's bill number and total are later joined through.
StorageResult<void> mark_rx_delivered(Db& db, const InstallIdentity& identity, const RowId& id, std::int64_t at,
                                      const RowId& sale_id) {
  return update_rx_status(db, identity, id, std::nullopt, domain::RxStatus::Delivered, at, {{"sale_id", sale_id}});
}

// Undoes mark_rx_delivered: with sale_id NULL the order reads back without a bill number or total.
// The bill request id is replaced as well, and photos are counted under that id, so those still
// kept under the old one drop out of the order's count unless the caller moves them.
StorageResult<void> return_rx_to_ready(Db& db, const InstallIdentity& identity, const RowId& id, std::int64_t at,
                                       const RowId& bill_request_id) {
  return update_rx_status(db, identity, id, std::nullopt, domain::RxStatus::Ready, at,
                          {{"sale_id", nullptr}, {"bill_request_id", bill_request_id}});
}

// The rows read here; a namespace of their own keeps the short kind names out of the file.
namespace rx_rows {
using namespace row;

// A column kind for the layouts below: value_type is the type of the field and read turns the
// column's text into it, passing on the parser's result, failure included.
struct DeliveryText {
  using value_type = domain::Delivery;
  static StorageResult<value_type> read(const Stmt& s, int col) { return domain::parse_rx_delivery(s.text(col)); }
};

// Over rx_orders o, the user who took it (u) and its bill (s), with the date bound as ?1. The
// batches_fefo index holds only live batches with stock, so each batch condition repeats
// "qty_units > 0 AND deleted_at IS NULL" (a batch without stock adds nothing to a sum anyway).
constexpr auto kOrder = row_layout(
    col<Id>("o.id", &RxOrder::id),
    col<I64>("o.version", &RxOrder::version),
    col<I64>("o.created_at", &RxOrder::created_at),
    col<OptText>("u.display_name", &RxOrder::by_name),
    col<Text>("o.order_no", &RxOrder::order_no),
    col<Id>("o.bill_request_id", &RxOrder::bill_request_id),
    col<Enum<&domain::parse_rx_source>>("o.source", &RxOrder::source),
    col<Enum<&domain::parse_rx_status>>("o.status", &RxOrder::status),
    col<I64>("o.status_at", &RxOrder::status_at),
    col<OptId>("o.customer_id", &RxOrder::customer_id),
    col<Text>("o.customer_name", &RxOrder::customer_name),
    col<Text>("o.customer_phone", &RxOrder::customer_phone),
    col<Text>("o.address", &RxOrder::address),
    col<Text>("o.patient_name", &RxOrder::patient_name),
    col<Text>("o.prescriber_name", &RxOrder::prescriber_name),
    col<DeliveryText>("o.delivery", &RxOrder::delivery),
    col<Text>("o.due_by", &RxOrder::due_by),
    col<Text>("o.note", &RxOrder::note),
    col<Text>("o.hold_reason", &RxOrder::hold_reason),
    col<OptText>("o.cancel_reason", &RxOrder::cancel_reason),
    col<OptId>("o.sale_id", &RxOrder::sale_id),
    col<OptText>("s.bill_no", &RxOrder::bill_no),
    col<OptI64>("s.grand_total", &RxOrder::bill_total),
    col<I64>("(SELECT count(*) FROM rx_order_lines l WHERE l.order_id = o.id AND l.deleted_at IS NULL)",
             &RxOrder::lines),
    col<I64>("(SELECT count(*) FROM rx_order_lines l WHERE l.order_id = o.id AND l.deleted_at IS NULL\n"
             " AND l.packed = 1)",
             &RxOrder::packed),
    col<I64>("(SELECT count(*) FROM rx_images x WHERE x.request_id = o.bill_request_id AND x.deleted_at IS NULL)",
             &RxOrder::photos),
    col<I64>("coalesce((SELECT sum(l.units * (SELECT b.sale_paise FROM batches b WHERE b.medicine_id = l.medicine_id\n"
             "   AND b.qty_units > 0 AND b.deleted_at IS NULL AND b.expiry >= ?1 ORDER BY b.expiry LIMIT 1)\n"
             "  / max(m.pack_size, 1))\n"
             " FROM rx_order_lines l JOIN medicines m ON m.id = l.medicine_id\n"
             " WHERE l.order_id = o.id AND l.deleted_at IS NULL), 0)",
             &RxOrder::est_total));

// Over rx_order_lines l and its medicine m, with the date bound as ?2.
constexpr auto kLine = row_layout(
    col<Id>("l.id", &RxOrderLine::id),
    col<I64>("l.line_position", &RxOrderLine::position),
    col<Id>("l.medicine_id", &RxOrderLine::medicine_id),
    col<Text>("l.name", &RxOrderLine::name),
    col<I64>("l.units", &RxOrderLine::units),
    col<Bool>("l.packed", &RxOrderLine::packed),
    col<Text>("l.note", &RxOrderLine::note),
    col<I64>("m.pack_size", &RxOrderLine::pack_size),
    col<Text>("m.pack_unit", &RxOrderLine::pack_unit),
    col<Text>("m.loose_unit", &RxOrderLine::loose_unit),
    col<Text>("coalesce(m.barcode, '')", &RxOrderLine::barcode),
    col<Text>("coalesce(m.rack, '')", &RxOrderLine::rack),
    col<I64>("(SELECT coalesce(sum(b.qty_units), 0) FROM batches b WHERE b.medicine_id = l.medicine_id\n"
             " AND b.qty_units > 0 AND b.deleted_at IS NULL AND b.expiry >= ?2)",
             &RxOrderLine::stock_units));

// Column names carry no table prefix because find_rx_link selects from rx_orders without an alias.
// It needs no joins or computed figures.
constexpr auto kLink = row_layout(
    col<Id>("id", &RxOrderLink::id),
    col<Id>("bill_request_id", &RxOrderLink::bill_request_id),
    col<Enum<&domain::parse_rx_status>>("status", &RxOrderLink::status));

}  // namespace rx_rows

namespace {

// Outer joins, so an order stays visible when its user is gone or it has no bill yet; the joined
// fields then come back empty. The closing newline separates this text from the WHERE appended
// straight after it.
constexpr std::string_view kRxOrderFrom =
    "FROM rx_orders o LEFT JOIN users u ON u.id = o.created_by LEFT JOIN sales s ON s.id = o.sale_id\n";

// The board's rows: the open orders, and those closed since ?2. Asked as two seeks of the
// status index, so that the board never walks the orders closed long ago.
constexpr std::string_view kRxBoardWhere =
    "WHERE o.deleted_at IS NULL AND o.id IN (\n"
    " SELECT id FROM rx_orders WHERE status IN ('on_hold', 'queue', 'packing', 'ready')\n"
    " UNION ALL\n"
    " SELECT id FROM rx_orders WHERE status IN ('delivered', 'cancelled') AND status_at >= ?2)\n"
    "ORDER BY o.status_at LIMIT ?3";

// The statement must take the key as ?1 and return an id in its first column. No match is an empty
// optional, not an error, so callers can tell "none" from a failed query.
StorageResult<std::optional<RowId>> find_rx_id(Db& db, std::string_view sql, const RowId& key) {
  RV_ASSIGN(auto found, db.query_row(sql, key.text()));
  if (!found) return std::optional<RowId>{};
  RV_ASSIGN(RowId id, column_row_id(*found, 0));
  return std::optional<RowId>{id};
}

// The condition is pasted into the SQL text, so it must be a constant of the calling code, with
// the key as ?1. Orders of any status match as long as they are not deleted.
StorageResult<std::optional<RxOrderLink>> find_rx_link(Db& db, std::string_view where, const RowId& key) {
  RV_ASSIGN(auto stmt, db.prepare(fmt::format("SELECT {} FROM rx_orders WHERE {} AND deleted_at IS NULL",
                                              row::select_list(rx_rows::kLink), where)));
  stmt.bind(1, key.text());
  return next_row(stmt, row::row_reader(rx_rows::kLink));
}

}  // namespace

// The estimate prices each line by its medicine's batch that expires first on or after the date.
// 15 units at 2000 paise for a pack of 10 give 15 * 2000 / 10 = 3000; multiplying before dividing
// keeps part packs from being lost. A line without such a batch has no price and adds nothing. A
// missing or deleted order is an error here, unlike in the find functions.
StorageResult<RxOrder> load_rx_order(Db& db, const RowId& id, std::string_view date) {
  // Built on the first call and kept, since nothing in it varies. The layout claims ?1 for the
  // date, so the id has to be ?2.
  static const std::string sql = fmt::format("SELECT {}\n{}WHERE o.id = ?2 AND o.deleted_at IS NULL",
                                             row::select_list(rx_rows::kOrder), kRxOrderFrom);
  RV_ASSIGN(auto stmt, db.prepare(sql));
  stmt.bind_all(date, id.text());
  RV_ASSIGN(std::optional<RxOrder> order, next_row(stmt, row::row_reader(rx_rows::kOrder)));
  if (!order) return std::unexpected(StorageError::not_found("order"));
  return std::move(*order);
}

// The placeholders are the reverse of load_rx_order: the id is ?1 and the date ?2, as the line
// layout expects. Stock is summed per medicine, not shared out between lines: with batches of 30
// and 20 units, two lines of that medicine both show 50. The name is the one kept on the order,
// while pack size, barcode and rack are the medicine's present ones.
StorageResult<std::vector<RxOrderLine>> load_rx_lines(Db& db, const RowId& order_id, std::string_view date) {
  static const std::string sql = fmt::format(
      "SELECT {}\nFROM rx_order_lines l JOIN medicines m ON m.id = l.medicine_id\n"
      "WHERE l.order_id = ?1 AND l.deleted_at IS NULL ORDER BY l.line_position",
      row::select_list(rx_rows::kLine));
  RV_ASSIGN(auto stmt, db.prepare(sql));
  stmt.bind_all(order_id.text(), date);
  return collect_rows(stmt, row::row_reader(rx_rows::kLine));
}

// The order is read first, so a missing one ends the call before its lines are queried. These are
// two statements and agree with each other only if no write comes between them.
StorageResult<RxOrderDetail> read_rx_detail(Db& db, const RowId& id, std::string_view date) {
  RxOrderDetail detail;
  RV_ASSIGN(detail.order, load_rx_order(db, id, date));
  RV_ASSIGN(detail.lines, load_rx_lines(db, id, date));
  return detail;
}

// The finished text takes the date as ?1, the closing time as ?2 and the row limit as ?3.
std::string rx_board_orders_sql() {
  return fmt::format("SELECT {}\n{}{}", row::select_list(rx_rows::kOrder), kRxOrderFrom, kRxBoardWhere);
}

// Orders come with the longest in their status first, so when there are too many the latest
// changes drop off: status times 100, 200 and 300 with a limit of 2 give the first two. An order
// closed exactly at closed_since is still included. Open orders are listed whatever their age.
StorageResult<std::vector<RxOrder>> list_rx_board_orders(Db& db, std::string_view date, std::int64_t closed_since,
                                                         std::int64_t limit) {
  static const std::string sql = rx_board_orders_sql();
  RV_ASSIGN(auto stmt, db.prepare(sql));
  stmt.bind_all(date, closed_since, limit);
  return collect_rows(stmt, row::row_reader(rx_rows::kOrder));
}

// A medicine on two lines gives its barcode once, and medicines with a NULL or empty barcode are
// skipped. The order of the result is not fixed, and an unknown order gives an empty list.
StorageResult<std::vector<std::string>> list_rx_order_barcodes(Db& db, const RowId& order_id) {
  RV_ASSIGN(auto stmt,
            db.prepare("SELECT DISTINCT m.barcode FROM rx_order_lines l JOIN medicines m ON m.id = l.medicine_id\n"
                       "WHERE l.order_id = ?1 AND l.deleted_at IS NULL AND coalesce(m.barcode, '') <> ''"));
  stmt.bind(1, order_id.text());
  return collect_texts(stmt);
}

// Has no deleted_at condition, so a request id that already made an order is recognised even after
// that order was deleted.
StorageResult<std::optional<RowId>> find_rx_by_request(Db& db, const RowId& request_id) {
  return find_rx_id(db, "SELECT id FROM rx_orders WHERE request_id = ?1", request_id);
}

// An edit soft-deletes the old lines, so a line id read before it finds nothing afterwards. Only
// the line is checked here, not whether its order is live.
StorageResult<std::optional<RowId>> find_rx_line_order(Db& db, const RowId& line_id) {
  return find_rx_id(db, "SELECT order_id FROM rx_order_lines WHERE id = ?1 AND deleted_at IS NULL", line_id);
}

// Matches the id the order holds now. Once return_rx_to_ready has given it another one, the former
// id no longer leads here.
StorageResult<std::optional<RxOrderLink>> find_rx_by_bill_request(Db& db, const RowId& bill_request_id) {
  return find_rx_link(db, "bill_request_id = ?1", bill_request_id);
}

// Works only between mark_rx_delivered, which sets the sale id, and return_rx_to_ready, which
// clears it, so look the order up before sending it back.
StorageResult<std::optional<RxOrderLink>> find_rx_by_sale(Db& db, const RowId& sale_id) {
  return find_rx_link(db, "sale_id = ?1", sale_id);
}

}  // namespace rv::storage
