#pragma once
// Purchase orders as stored: an order with its line and bill counts, its lines, the list's
// query and page, and what a bill needs to know of the order its goods came against.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/enums.hpp"
#include "domain/money.hpp"
#include "storage/identity.hpp"

namespace rv::storage {

inline constexpr std::string_view kPurchaseOrdersTable = "purchase_orders";
inline constexpr std::string_view kPurchaseOrderLinesTable = "purchase_order_lines";

// The order row as made; status takes the default "open".
struct NewPurchaseOrder {
  RowId request_id;
  std::string po_no;
  std::string fy;
  std::string order_date;
  RowId supplier_id;
  std::string supplier_name;
  domain::Paise est_total = 0;
  std::string note;
};

// A line as written; its name and pack label are the medicine's at the time.
struct NewPoLine {
  RowId medicine_id;
  std::string name;
  std::string pack_label;
  std::int64_t qty = 0;
  domain::Paise rate = 0;
};

struct PurchaseOrder {
  RowId id;
  std::int64_t version = 0;
  std::int64_t created_at = 0;
  std::optional<std::string> by_name;
  std::string po_no;
  std::string order_date;
  RowId supplier_id;
  std::string supplier_name;
  domain::PoStatus status = domain::PoStatus::Open;
  domain::Paise est_total = 0;
  std::string note;
  std::optional<std::int64_t> sent_at;
  std::optional<std::string> closed_reason;
  std::int64_t items = 0;  // live lines
  std::int64_t bills = 0;  // posted bills raised against it
};

struct PurchaseOrderLine {
  RowId id;
  std::int64_t position = 0;
  RowId medicine_id;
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
  std::optional<RowId> supplier_id{};
};

struct PoPage {
  std::vector<PurchaseOrder> rows;
  std::int64_t total = 0;
};

// What a bill needs to know of its order.
struct PoHead {
  RowId id;
  std::string po_no;
  RowId supplier_id;
  std::string supplier_name;
  domain::PoStatus status = domain::PoStatus::Open;
};

struct PoLineReceived {
  RowId id;
  RowId medicine_id;
  std::int64_t qty = 0;
  std::int64_t received = 0;
};

}  // namespace rv::storage
