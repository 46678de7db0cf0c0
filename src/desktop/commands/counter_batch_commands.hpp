#pragma once
// The counter's batch choice of a medicine on the bill.
#include "app/sales/counter_batches.hpp"
#include "app/sales/counter_batches_wire.hpp"
#include "desktop/frame/command_row.hpp"

namespace rv::desktop::commands {

inline constexpr CommandRow kCounterBatchCommands[] = {
    command<&app::counter_batches>("counter_batches", needs(Permission::SalesWrite)),
};

}  // namespace rv::desktop::commands
