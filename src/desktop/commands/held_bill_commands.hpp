#pragma once
// Held bills: the recall list (which also clears away photos nothing can reach), the save
// after each change at the counter, and the drop.
#include "app/sales/held_bill_wire.hpp"
#include "app/sales/held_bills.hpp"
#include "desktop/frame/command_row.hpp"

namespace rv::desktop::commands {

inline constexpr CommandRow kHeldBillCommands[] = {
    command<&app::list_held_bills>("list_drafts", needs(Permission::SalesWrite)),
    command<&app::hold_bill_draft>("save_draft", needs(Permission::SalesWrite)),
    command<&app::discard_bill_draft>("drop_draft", needs(Permission::SalesWrite)),
};

}  // namespace rv::desktop::commands
