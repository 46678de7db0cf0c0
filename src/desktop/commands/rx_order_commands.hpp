#pragma once
// Prescription orders: open, take and change an order; move it, tick its lines as packed and
// build the order board; and start a counter bill from an order or from a customer's last bill.
#include "app/rx_orders/bill_starts.hpp"
#include "app/rx_orders/rx_board.hpp"
#include "app/rx_orders/rx_order_entry.hpp"
#include "app/rx_orders/rx_order_reads.hpp"
#include "app/rx_orders/rx_order_states.hpp"
#include "app/rx_orders/rx_order_wire.hpp"
#include "desktop/frame/command_row.hpp"

namespace rv::desktop::commands {

inline constexpr CommandRow kRxOrderCommands[] = {
    command<&app::load_rx_detail>("rx_detail", needs(Permission::SalesWrite)),
    command<&app::create_rx>("create_rx", needs(Permission::SalesWrite)),
    command<&app::edit_rx_order>("update_rx", needs(Permission::SalesWrite)),
    command<&app::change_rx_status>("move_rx", needs(Permission::SalesWrite)),
    command<&app::tick_rx_line>("pack_rx_line", needs(Permission::SalesWrite)),
    command<&app::rx_board>("rx_board", needs(Permission::SalesWrite)),
    command<&app::rx_bill_start>("rx_bill_start", needs(Permission::SalesWrite)),
    command<&app::repeat_bill>("repeat_bill", needs(Permission::SalesWrite)),
};

}  // namespace rv::desktop::commands
