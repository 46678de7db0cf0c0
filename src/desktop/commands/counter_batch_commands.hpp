#pragma once
// The counter's reads: the batch choice of a medicine on the bill and the UPI payment link.
#include "app/sales/counter_batches.hpp"
#include "app/sales/counter_batches_wire.hpp"
#include "app/sales/counter_upi.hpp"
#include "desktop/frame/command_row.hpp"

namespace rv::desktop::commands {

inline constexpr CommandRow kCounterBatchCommands[] = {
    command<&app::counter_batches>("counter_batches", needs(Permission::SalesWrite)),
    command<&app::counter_upi_link>("counter_upi_link", needs(Permission::SalesWrite)),
};

}  // namespace rv::desktop::commands
