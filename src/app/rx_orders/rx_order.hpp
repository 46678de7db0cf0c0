#pragma once
// Prescription orders: what a customer sends by phone or WhatsApp, or leaves at the counter,
// to be packed and billed later. The order as read back is the store's
// (storage/rx_orders/rx_order.hpp); here the order as typed (RxInput) and as checked
// (RxOrderData).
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
#include "storage/rx_orders/rx_order.hpp"

namespace rv::app {

using RxDelivery = Delivery;
using storage::kRxOrderLinesTable;
using storage::kRxOrdersTable;
using storage::RxOrder;
using storage::RxOrderDetail;
using storage::RxOrderLine;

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

using storage::RxLineData;
using storage::RxOrderData;

// Delivered and cancelled orders are closed: no edit, no move, no tick.
constexpr bool rx_order_closed(RxStatus status) {
  return status == RxStatus::Delivered || status == RxStatus::Cancelled;
}

using domain::parse_rx_delivery;
using domain::parse_rx_source;
using domain::parse_rx_status;

}  // namespace rv::app
