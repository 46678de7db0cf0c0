#pragma once
// Stock counts: the list, the racks to pick from and a count's detail for the purchases view
// rule; starting, counting, removing, posting and cancelling for stock_adjust.
#include "app/medicines/stock_count_wire.hpp"
#include "app/medicines/stock_counts.hpp"
#include "desktop/frame/command_row.hpp"

namespace rv::desktop::commands {

inline constexpr CommandRow kStockCountCommands[] = {
    command<&app::list_counts>("list_counts", Guard::purchases_view()),
    command<&app::count_racks>("count_racks", Guard::purchases_view()),
    command<&app::count_detail>("count_detail", Guard::purchases_view()),
    command<&app::start_count>("start_count", needs(Permission::StockAdjust)),
    command<&app::record_count>("record_count", needs(Permission::StockAdjust)),
    command<&app::remove_count_line>("remove_count_line", needs(Permission::StockAdjust)),
    command<&app::post_count>("post_count", needs(Permission::StockAdjust)),
    command<&app::cancel_count>("cancel_count", needs(Permission::StockAdjust)),
};

}  // namespace rv::desktop::commands
