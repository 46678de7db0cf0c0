#pragma once
// The counter's road to a bill (the quote on every change and the posting on save) and the
// bills screen's reads: the list, one bill and its print.
#include "app/sales/bill_posting.hpp"
#include "app/sales/bill_print.hpp"
#include "app/sales/bill_quote.hpp"
#include "app/sales/bill_quote_wire.hpp"
#include "app/sales/bill_view_wire.hpp"
#include "app/sales/sale_detail.hpp"
#include "app/sales/sale_list.hpp"
#include "desktop/frame/command_row.hpp"

namespace rv::desktop::commands {

inline constexpr CommandRow kBillCommands[] = {
    command<&app::quote_bill>("quote_bill", needs(Permission::SalesWrite)),
    command<&app::post_bill>("post_bill", needs(Permission::SalesWrite)),
    command<&app::list_sales>("list_sales", Guard::sales_view()),
    command<&app::sale_detail>("sale_detail", Guard::sales_view()),
    command<&app::sale_print>("sale_print", Guard::sales_view()),
};

}  // namespace rv::desktop::commands
