#pragma once
// Suppliers and their ledger: the list, one supplier and the save; the statement, corrections,
// payments and their vouchers. Purchase bills: the quote, the posting, the list, one bill and
// its cancellation. Purchase orders: the list, one order, the save, sending and closing; the
// reorder list.
#include "app/purchases/po_wire.hpp"
#include "app/purchases/purchase_cancel.hpp"
#include "app/purchases/purchase_posting.hpp"
#include "app/purchases/purchase_pricing.hpp"
#include "app/purchases/purchase_records.hpp"
#include "app/purchases/purchase_wire.hpp"
#include "app/purchases/reorder_list_wire.hpp"
#include "app/purchases/supplier_accounts.hpp"
#include "app/purchases/supplier_payments.hpp"
#include "app/purchases/supplier_save.hpp"
#include "app/purchases/supplier_wire.hpp"
#include "desktop/frame/command_row.hpp"

namespace rv::desktop::commands {

inline constexpr CommandRow kPurchaseCommands[] = {
    command<&app::list_suppliers>("list_suppliers", Guard::purchases_view()),
    command<&app::get_supplier>("get_supplier", Guard::purchases_view()),
    command<&app::save_supplier_checked>("save_supplier", needs(Permission::PurchasesWrite)),
    command<&app::build_supplier_ledger>("supplier_ledger", Guard::purchases_view()),
    command<&app::post_supplier_correction>("adjust_supplier", needs(Permission::SalesCancel)),
    command<&app::record_supplier_payment>("pay_supplier", needs(Permission::PurchasesWrite)),
    command<&app::reprint_supplier_voucher>("supplier_voucher", Guard::purchases_view()),
    command<&app::quote_purchase>("quote_purchase", needs(Permission::PurchasesWrite)),
    command<&app::post_purchase>("post_purchase", needs(Permission::PurchasesWrite)),
    command<&app::list_purchases>("list_purchases", Guard::purchases_view()),
    command<&app::purchase_detail>("purchase_detail", Guard::purchases_view()),
    command<&app::cancel_purchase_checked>("cancel_purchase", needs(Permission::PurchasesWrite)),
    command<&app::list_pos>("list_pos", Guard::purchases_view()),
    command<&app::po_detail>("po_detail", Guard::purchases_view()),
    command<&app::save_purchase_order>("save_po", needs(Permission::PurchasesWrite)),
    command<&app::close_po>("close_po", needs(Permission::PurchasesWrite)),
    command<&app::send_po>("send_po", needs(Permission::PurchasesWrite)),
    command<&app::reorder_list>("reorder_list", Guard::purchases_view()),
};

}  // namespace rv::desktop::commands
