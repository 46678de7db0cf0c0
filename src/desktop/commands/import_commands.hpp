#pragma once
// Supplier invoice files for the purchase entry: the preview of a file, the read of its item
// rows into purchase lines, and the item matches the user confirmed. Stock-list imports: the
// preview, plan and commit of a file, the past imports and their undo (plan and commit check
// the add-stock role themselves, since it depends on their settings).
#include "app/import/purchase_file.hpp"
#include "app/import/stock_import.hpp"
#include "desktop/frame/command_row.hpp"

namespace rv::desktop::commands {

inline constexpr CommandRow kImportCommands[] = {
    command<&app::purchase_file_preview>("purchase_file_preview", needs(Permission::PurchasesWrite)),
    command<&app::purchase_file_read>("purchase_file_read", needs(Permission::PurchasesWrite)),
    command<&app::remember_purchase_matches>("remember_purchase_matches",
                                             needs(Permission::PurchasesWrite)),
    command<&app::import_preview>("import_preview", needs(Permission::CatalogWrite)),
    command<&app::import_plan>("import_plan", needs(Permission::CatalogWrite)),
    command<&app::import_commit>("import_commit", needs(Permission::CatalogWrite)),
    command<&app::list_imports>("list_imports", needs(Permission::CatalogWrite)),
    command<&app::undo_import>("undo_import", Guard::custom(&app::require_undo_rights)),
};

}  // namespace rv::desktop::commands
