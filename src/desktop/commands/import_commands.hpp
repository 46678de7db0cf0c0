#pragma once
// Supplier invoice files for the purchase entry: the preview of a file.
#include "app/import/purchase_file.hpp"
#include "desktop/frame/command_row.hpp"

namespace rv::desktop::commands {

inline constexpr CommandRow kImportCommands[] = {
    command<&app::purchase_file_preview>("purchase_file_preview", needs(Permission::PurchasesWrite)),
};

}  // namespace rv::desktop::commands
