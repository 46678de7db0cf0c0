#pragma once
// Prescription orders as stored: the order read back with the figures worked out from other
// tables (lines, packing, photos, its bill, an estimate), and its lines with the stock of their
// medicines.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/enums.hpp"
#include "domain/money.hpp"
#include "storage/identity.hpp"

namespace rv::storage {

inline constexpr std::string_view kRxOrdersTable = "rx_orders";
inline constexpr std::string_view kRxOrderLinesTable = "rx_order_lines";

struct RxLineData {
  RowId medicine_id;
  std::string name;  // the medicine's name at the check
  std::int64_t units = 0;
  std::string note;
};

// The order as checked and cleaned, ready to be written: what a new order is made with and an
// edit rewrites.
struct RxOrderData {
  domain::RxSource source = domain::RxSource::Phone;
  std::optional<RowId> customer_id;
  std::string customer_name;
  std::string customer_phone;  // normalised digits
  std::string address;
  std::string patient_name;
  std::string prescriber_name;
  domain::Delivery delivery = domain::Delivery::Pickup;
  std::string due_by;
  std::string note;
  std::vector<RxLineData> lines;
};

// What making an order adds to its data: it enters the queue under its number, with the
// request id that made it and the one its counter bill will be started with.
struct NewRxOrder {
  RowId request_id;
  std::string order_no;
  std::string fy;
  RowId bill_request_id;
};

struct RxOrder {
  RowId id;
  std::int64_t version = 1;
  std::int64_t created_at = 0;
  std::optional<std::string> by_name;  // the user who took it; none when the row is gone
  std::string order_no;
  RowId bill_request_id;  // the counter bill of the order is started with this id
  domain::RxSource source = domain::RxSource::Phone;
  domain::RxStatus status = domain::RxStatus::Queue;
  std::int64_t status_at = 0;
  std::optional<RowId> customer_id;
  std::string customer_name;
  std::string customer_phone;
  std::string address;
  std::string patient_name;
  std::string prescriber_name;
  domain::Delivery delivery = domain::Delivery::Pickup;
  std::string due_by;  // "%Y-%m-%d" or ""
  std::string note;
  std::string hold_reason;
  std::optional<std::string> cancel_reason;
  std::optional<RowId> sale_id;  // the bill that delivered it
  std::optional<std::string> bill_no;
  std::optional<domain::Paise> bill_total;
  std::int64_t lines = 0;   // live lines
  std::int64_t packed = 0;  // live lines ticked as packed
  std::int64_t photos = 0;  // prescription photos kept under bill_request_id
  domain::Paise est_total = 0;

  bool operator==(const RxOrder&) const = default;
};

struct RxOrderLine {
  RowId id;
  std::int64_t position = 0;
  RowId medicine_id;
  std::string name;  // as written on the order
  std::int64_t units = 0;
  bool packed = false;
  std::string note;
  std::int64_t pack_size = 1;
  std::string pack_unit;
  std::string loose_unit;
  std::string barcode;  // "" when none
  std::string rack;     // "" when none
  std::int64_t stock_units = 0;  // unexpired stock

  bool operator==(const RxOrderLine&) const = default;
};

struct RxOrderDetail {
  RxOrder order;
  std::vector<RxOrderLine> lines;  // in position order
};

// An order as a bill being posted or cancelled finds it.
struct RxOrderLink {
  RowId id;
  RowId bill_request_id;
  domain::RxStatus status = domain::RxStatus::Queue;
};

}  // namespace rv::storage
