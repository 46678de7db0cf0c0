#include "app/rx_orders/rx_order_reads.hpp"

#include <fmt/format.h>

#include "app/frame/locked_read.hpp"
#include "domain/dates.hpp"
#include "domain/try.hpp"
#include "storage/row_reads.hpp"

namespace rv::app {
namespace {

// The batches_fefo index holds only live batches with stock, so each batch condition repeats
// "qty_units > 0 AND deleted_at IS NULL" (a batch without stock adds nothing to a sum anyway).
constexpr std::string_view kSelectSql =
    "SELECT o.id, o.version, o.created_at, u.display_name, o.order_no, o.bill_request_id,\n"
    "o.source, o.status, o.status_at,\n"
    "o.customer_id, o.customer_name, o.customer_phone, o.address, o.patient_name, o.prescriber_name,\n"
    "o.delivery, o.due_by, o.note, o.hold_reason, o.cancel_reason, o.sale_id,\n"
    "s.bill_no, s.grand_total,\n"
    "(SELECT count(*) FROM rx_order_lines l WHERE l.order_id = o.id AND l.deleted_at IS NULL),\n"
    "(SELECT count(*) FROM rx_order_lines l WHERE l.order_id = o.id AND l.deleted_at IS NULL\n"
    " AND l.packed = 1),\n"
    "(SELECT count(*) FROM rx_images x WHERE x.request_id = o.bill_request_id AND x.deleted_at IS NULL),\n"
    "coalesce((SELECT sum(l.units * (SELECT b.sale_paise FROM batches b WHERE b.medicine_id = l.medicine_id\n"
    "   AND b.qty_units > 0 AND b.deleted_at IS NULL AND b.expiry >= ?1 ORDER BY b.expiry LIMIT 1)\n"
    "  / max(m.pack_size, 1))\n"
    " FROM rx_order_lines l JOIN medicines m ON m.id = l.medicine_id\n"
    " WHERE l.order_id = o.id AND l.deleted_at IS NULL), 0)\n"
    "FROM rx_orders o LEFT JOIN users u ON u.id = o.created_by LEFT JOIN sales s ON s.id = o.sale_id\n";

constexpr std::string_view kLinesSql =
    "SELECT l.id, l.line_position, l.medicine_id, l.name, l.units, l.packed, l.note,\n"
    "m.pack_size, m.pack_unit, m.loose_unit, coalesce(m.barcode, ''), coalesce(m.rack, ''),\n"
    "(SELECT coalesce(sum(b.qty_units), 0) FROM batches b WHERE b.medicine_id = l.medicine_id\n"
    " AND b.qty_units > 0 AND b.deleted_at IS NULL AND b.expiry >= ?2)\n"
    "FROM rx_order_lines l JOIN medicines m ON m.id = l.medicine_id\n"
    "WHERE l.order_id = ?1 AND l.deleted_at IS NULL ORDER BY l.line_position";

template <class T>
storage::StorageResult<T> column_enum(const storage::Stmt& row, int col,
                                      domain::DomainResult<T> (*parse)(std::string_view)) {
  auto parsed = parse(row.text(col));
  if (!parsed) return std::unexpected(storage::column_conversion_error(col, std::move(parsed).error()));
  return *parsed;
}

storage::StorageResult<RxOrderLine> map_rx_order_line(const storage::Stmt& row) {
  RxOrderLine l;
  RV_ASSIGN(l.id, storage::column_row_id(row, 0));
  l.position = row.int64(1);
  RV_ASSIGN(l.medicine_id, storage::column_row_id(row, 2));
  l.name = row.text(3);
  l.units = row.int64(4);
  l.packed = row.int64(5) == 1;
  l.note = row.text(6);
  l.pack_size = row.int64(7);
  l.pack_unit = row.text(8);
  l.loose_unit = row.text(9);
  l.barcode = row.text(10);
  l.rack = row.text(11);
  l.stock_units = row.int64(12);
  return l;
}

}  // namespace

domain::DomainResult<RxStatus> parse_rx_status(std::string_view text) {
  auto status = wire::enum_from_name<RxStatus>(text);
  if (!status) return std::unexpected(domain::DomainError::invalid(fmt::format("order status {}", text)));
  return *status;
}

domain::DomainResult<RxSource> parse_rx_source(std::string_view text) {
  auto source = wire::enum_from_name<RxSource>(text);
  if (!source) return std::unexpected(domain::DomainError::invalid(fmt::format("order source {}", text)));
  return *source;
}

RxDelivery parse_rx_delivery(std::string_view text) { return text == "home" ? RxDelivery::Home : RxDelivery::Pickup; }

std::string_view rx_order_select() { return kSelectSql; }

storage::StorageResult<RxOrder> map_rx_order(const storage::Stmt& row) {
  RxOrder o;
  RV_ASSIGN(o.id, storage::column_row_id(row, 0));
  o.version = row.int64(1);
  o.created_at = row.int64(2);
  o.by_name = row.opt_text(3);
  o.order_no = row.text(4);
  RV_ASSIGN(o.bill_request_id, storage::column_row_id(row, 5));
  RV_ASSIGN(o.source, column_enum(row, 6, &parse_rx_source));
  RV_ASSIGN(o.status, column_enum(row, 7, &parse_rx_status));
  o.status_at = row.int64(8);
  RV_ASSIGN(o.customer_id, storage::column_opt_row_id(row, 9));
  o.customer_name = row.text(10);
  o.customer_phone = row.text(11);
  o.address = row.text(12);
  o.patient_name = row.text(13);
  o.prescriber_name = row.text(14);
  o.delivery = parse_rx_delivery(row.text(15));
  o.due_by = row.text(16);
  o.note = row.text(17);
  o.hold_reason = row.text(18);
  o.cancel_reason = row.opt_text(19);
  RV_ASSIGN(o.sale_id, storage::column_opt_row_id(row, 20));
  o.bill_no = row.opt_text(21);
  o.bill_total = row.opt_int64(22);
  o.lines = row.int64(23);
  o.packed = row.int64(24);
  o.photos = row.int64(25);
  o.est_total = row.int64(26);
  return o;
}

storage::StorageResult<RxOrder> load_rx_order(storage::Db& db, const storage::RowId& id, std::string_view date) {
  RV_ASSIGN(auto stmt, db.prepare(fmt::format("{}WHERE o.id = ?2 AND o.deleted_at IS NULL", kSelectSql)));
  stmt.bind_all(date, id.text());
  RV_ASSIGN(std::optional<RxOrder> order, storage::next_row(stmt, map_rx_order));
  if (!order) return std::unexpected(storage::StorageError::not_found("order"));
  return std::move(*order);
}

storage::StorageResult<std::vector<RxOrderLine>> load_rx_lines(storage::Db& db, const storage::RowId& order_id,
                                                              std::string_view date) {
  RV_ASSIGN(auto stmt, db.prepare(kLinesSql));
  stmt.bind_all(order_id.text(), date);
  return storage::collect_rows(stmt, map_rx_order_line);
}

storage::StorageResult<RxOrderDetail> read_rx_detail(storage::Db& db, const storage::RowId& id, std::string_view date) {
  RxOrderDetail detail;
  RV_ASSIGN(detail.order, load_rx_order(db, id, date));
  RV_ASSIGN(detail.lines, load_rx_lines(db, id, date));
  return detail;
}

AppResult<RxOrderDetail> load_rx_detail(AppState& app, const Actor&, const RxOrderIdArgs& in) {
  const std::string today = domain::today_text();
  return read_locked(app, [&](storage::Db& db) { return read_rx_detail(db, in.id, today); });
}

}  // namespace rv::app
