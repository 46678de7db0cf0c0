#pragma once
// Purchase orders as read: one order with its line and bill counts, its lines, and the
// filtered, paged order list (also the purchase board's open orders).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/wire/wire_enums.hpp"
#include "domain/domain_error.hpp"
#include "domain/money.hpp"
#include "storage/identity.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

struct PurchaseOrder {
  storage::RowId id;
  std::int64_t version = 0;
  std::int64_t created_at = 0;
  std::optional<std::string> by_name;
  std::string po_no;
  std::string order_date;
  storage::RowId supplier_id;
  std::string supplier_name;
  PoStatus status = PoStatus::Open;
  domain::Paise est_total = 0;
  std::string note;
  std::optional<std::int64_t> sent_at;
  std::optional<std::string> closed_reason;
  std::int64_t items = 0;  // live lines
  std::int64_t bills = 0;  // posted bills raised against it
};

struct PurchaseOrderLine {
  storage::RowId id;
  std::int64_t position = 0;
  storage::RowId medicine_id;
  std::string name;        // copied when the line was written
  std::string pack_label;  // copied when the line was written
  std::int64_t qty = 0;    // packs asked for
  domain::Paise rate = 0;  // per pack before GST; 0 = not known
  std::int64_t received = 0;
};

struct PoQuery {
  std::string q{};
  std::int64_t limit = 0;  // clamped to 1..500
  std::int64_t offset = 0;
  bool live_only = false;  // open and partial orders only
  std::optional<storage::RowId> supplier_id{};
};

struct PoPage {
  std::vector<PurchaseOrder> rows;
  std::int64_t total = 0;
};

// The exact stored text; anything else is Invalid "order status {}".
domain::DomainResult<PoStatus> parse_po_status(std::string_view text);

// One live order; NotFound "purchase order" when there is none.
storage::StorageResult<PurchaseOrder> load_purchase_order(storage::Db& db, const storage::RowId& id);
// The order's live lines in position order.
storage::StorageResult<std::vector<PurchaseOrderLine>> load_purchase_order_lines(
    storage::Db& db, const storage::RowId& po_id);

// Newest order date first, then newest made. The search matches inside the order number or the
// supplier name copied on the order.
storage::StorageResult<PoPage> query_purchase_orders(storage::Db& db, const PoQuery& query);

}  // namespace rv::app
