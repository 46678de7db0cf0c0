#pragma once
// Returns to suppliers: the bill lines that can still go back, the debit note's quote and
// posting, the list, one note, and the mark for the supplier's credit note.
#include "app/purchases/debit_note_credit.hpp"
#include "app/purchases/purchase_return_pricing.hpp"
#include "app/purchases/purchase_return_records.hpp"
#include "app/purchases/purchase_return_wire.hpp"
#include "desktop/frame/command_row.hpp"

namespace rv::desktop::commands {

inline constexpr CommandRow kPurchaseReturnCommands[] = {
    command<&app::find_returnable_lines>("returnable_lines", needs(Permission::PurchasesWrite)),
    command<&app::quote_purchase_return>("quote_purchase_return", needs(Permission::PurchasesWrite)),
    command<&app::post_purchase_return>("post_purchase_return", needs(Permission::PurchasesWrite)),
    command<&app::list_purchase_returns>("list_purchase_returns", Guard::purchases_view()),
    command<&app::purchase_return_detail>("purchase_return_detail", Guard::purchases_view()),
    command<&app::set_return_credit>("mark_return_credit", needs(Permission::PurchasesWrite)),
};

}  // namespace rv::desktop::commands
