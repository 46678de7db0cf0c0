#pragma once
// Medicines back on a bill: the return quote while the dialog is filled in, the posting and
// the print; and the same-day cancellation of a whole bill.
#include "app/sales/bill_cancellation.hpp"
#include "app/sales/return_posting.hpp"
#include "app/sales/return_quote.hpp"
#include "app/sales/return_quote_wire.hpp"
#include "desktop/frame/command_row.hpp"

namespace rv::desktop::commands {

inline constexpr CommandRow kReturnCommands[] = {
    command<&app::quote_return>("quote_return", needs(Permission::SalesReturn)),
    command<&app::post_return>("post_return", needs(Permission::SalesReturn)),
    command<&app::return_print>("return_print", Guard::sales_view()),
    command<&app::cancel_bill>("cancel_bill", needs(Permission::SalesCancel)),
};

}  // namespace rv::desktop::commands
