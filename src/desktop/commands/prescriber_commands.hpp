#pragma once
// The counter's doctors: the search and the add in passing.
#include "app/sales/prescriber_wire.hpp"
#include "app/sales/prescribers.hpp"
#include "desktop/frame/command_row.hpp"

namespace rv::desktop::commands {

inline constexpr CommandRow kPrescriberCommands[] = {
    command<&app::search_prescribers>("search_prescribers", needs(Permission::SalesWrite)),
    command<&app::create_prescriber>("add_prescriber", needs(Permission::SalesWrite)),
};

}  // namespace rv::desktop::commands
