#pragma once
// The counter's road to a bill: the quote on every change and the posting on save.
#include "app/sales/bill_posting.hpp"
#include "app/sales/bill_quote.hpp"
#include "desktop/frame/command_row.hpp"

namespace rv::desktop::commands {

inline constexpr CommandRow kBillCommands[] = {
    command<&app::quote_bill>("quote_bill", needs(Permission::SalesWrite)),
    command<&app::post_bill>("post_bill", needs(Permission::SalesWrite)),
};

}  // namespace rv::desktop::commands
