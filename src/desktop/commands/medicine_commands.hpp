#pragma once
// The medicine and stock screens: the one medicine search, the inventory head, a medicine's
// record, opening stock, batch corrections and stock adjustments, and the starter catalogue.
#include "app/medicines/generated_barcodes.hpp"
#include "app/medicines/medicine_search.hpp"
#include "app/medicines/medicine_wire.hpp"
#include "app/medicines/medicines.hpp"
#include "app/medicines/starter_medicines.hpp"
#include "app/medicines/stock_entries.hpp"
#include "desktop/frame/command_row.hpp"

namespace rv::desktop::commands {

inline constexpr CommandRow kMedicineCommands[] = {
    command<&app::list_medicines>("list_medicines", Guard::signed_in()),
    command<&app::stock_summary>("stock_summary", Guard::signed_in()),
    command<&app::medicine_detail>("medicine_detail", Guard::signed_in()),
    command<&app::save_medicine>("save_medicine", needs(Permission::CatalogWrite)),
    command<&app::set_medicine_active>("set_medicine_active", needs(Permission::CatalogWrite)),
    command<&app::add_opening_stock>("add_opening_stock", needs(Permission::StockAdjust)),
    command<&app::update_batch>("update_batch", needs(Permission::StockAdjust)),
    command<&app::adjust_stock>("adjust_stock", needs(Permission::StockAdjust)),
    command<&app::starter_list>("starter_list", needs(Permission::CatalogWrite)),
    command<&app::add_starter>("add_starter", needs(Permission::CatalogWrite)),
    // The labels rule (catalog_write, stock_adjust or purchases_write) is the operation's.
    command<&app::ensure_barcodes>("ensure_barcodes", Guard::signed_in()),
};

}  // namespace rv::desktop::commands
