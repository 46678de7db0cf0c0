#pragma once
// Prescription orders: what a customer sends by phone or WhatsApp, or leaves at the counter,
// to be packed and billed later. The order as read back with the figures worked out from
// other tables (lines, packing, photos, its bill, an estimate), its lines with the stock of
// their medicines, the order as typed (RxInput) and as checked (RxOrderData), and the
// enumerations' stored texts.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/wire/line_inputs.hpp"
#include "app/wire/wire_enums.hpp"
#include "domain/domain_error.hpp"
#include "domain/money.hpp"
#include "storage/identity.hpp"

namespace rv::app {

inline constexpr std::string_view kRxOrdersTable = "rx_orders";
inline constexpr std::string_view kRxOrderLinesTable = "rx_order_lines";

using RxDelivery = Delivery;

struct RxOrder {
  storage::RowId id;
  std::int64_t version = 1;
  std::int64_t created_at = 0;
  std::optional<std::string> by_name;  // the user who took it; none when the row is gone
  std::string order_no;
  storage::RowId bill_request_id;  // the counter bill of the order is started with this id
  RxSource source = RxSource::Phone;
  RxStatus status = RxStatus::Queue;
  std::int64_t status_at = 0;
  std::optional<storage::RowId> customer_id;
  std::string customer_name;
  std::string customer_phone;
  std::string address;
  std::string patient_name;
  std::string prescriber_name;
  RxDelivery delivery = RxDelivery::Pickup;
  std::string due_by;  // "%Y-%m-%d" or ""
  std::string note;
  std::string hold_reason;
  std::optional<std::string> cancel_reason;
  std::optional<storage::RowId> sale_id;  // the bill that delivered it
  std::optional<std::string> bill_no;
  std::optional<domain::Paise> bill_total;
  std::int64_t lines = 0;   // live lines
  std::int64_t packed = 0;  // live lines ticked as packed
  std::int64_t photos = 0;  // prescription photos kept under bill_request_id
  domain::Paise est_total = 0;

  bool operator==(const RxOrder&) const = default;
};

struct RxOrderLine {
  storage::RowId id;
  std::int64_t position = 0;
  storage::RowId medicine_id;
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

// The order as typed, in its wire order.
struct RxInput {
  RxSource source = RxSource::Phone;
  std::optional<storage::RowId> customer_id;
  std::string customer_name;
  std::string customer_phone;
  std::string address;
  std::string patient_name;
  std::string prescriber_name;
  RxDelivery delivery = RxDelivery::Pickup;
  std::string due_by;
  std::string note;
  std::vector<RxLineInput> lines;
};

struct RxLineData {
  storage::RowId medicine_id;
  std::string name;  // the medicine's name at the check
  std::int64_t units = 0;
  std::string note;
};

// The order as checked and cleaned, ready to be written.
struct RxOrderData {
  RxSource source = RxSource::Phone;
  std::optional<storage::RowId> customer_id;
  std::string customer_name;
  std::string customer_phone;  // normalised digits
  std::string address;
  std::string patient_name;
  std::string prescriber_name;
  RxDelivery delivery = RxDelivery::Pickup;
  std::string due_by;
  std::string note;
  std::vector<RxLineData> lines;
};

// Delivered and cancelled orders are closed: no edit, no move, no tick.
constexpr bool rx_order_closed(RxStatus status) {
  return status == RxStatus::Delivered || status == RxStatus::Cancelled;
}

// The stored texts, exactly; anything else is invalid input "order status {}" / "order
// source {}".
domain::DomainResult<RxStatus> parse_rx_status(std::string_view text);
domain::DomainResult<RxSource> parse_rx_source(std::string_view text);
// "home" is home delivery; every other text is pickup.
RxDelivery parse_rx_delivery(std::string_view text);

}  // namespace rv::app
