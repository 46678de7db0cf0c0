#pragma once
// Supplier invoice files for the purchase entry: the preview of a file, the read of its item
// rows into purchase lines, and the item matches the user confirmed.
#include "app/import/purchase_file.hpp"
#include "desktop/frame/command_row.hpp"

namespace rv::desktop::commands {

inline constexpr CommandRow kImportCommands[] = {
    command<&app::purchase_file_preview>("purchase_file_preview", needs(Permission::PurchasesWrite)),
    command<&app::purchase_file_read>("purchase_file_read", needs(Permission::PurchasesWrite)),
    command<&app::remember_purchase_matches>("remember_purchase_matches",
                                             needs(Permission::PurchasesWrite)),
};

}  // namespace rv::desktop::commands
