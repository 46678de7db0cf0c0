/*
 * Ties the customer and khata command names to the app operations that carry them out, each with
 * the permission a caller must hold. It holds no logic of its own, so a change of rights or of a
 * public name is made in this table, and a change of behaviour in the operation.
 */
#pragma once
// Customers and their khata: the list, one customer, the billing search and the save; the
// statement, collections and corrections; the printed statement, reminders, promises and the
// khata board.
#include "app/customers/customer_reads.hpp"
#include "app/customers/customer_save.hpp"
#include "app/customers/customer_wire.hpp"
#include "app/customers/khata_board.hpp"
#include "app/customers/khata_collect.hpp"
#include "app/customers/khata_ledger.hpp"
#include "app/customers/khata_promises.hpp"
#include "app/customers/khata_reminders.hpp"
#include "app/customers/khata_statement.hpp"
#include "desktop/frame/command_row.hpp"

namespace rv::desktop::commands {

// The quoted name is separate from the function's: collect_khata runs record_khata_collection, and
// save_customer runs save_customer_checked. Rights differ within the khata rows: a collection
// needs SalesWrite, a correction SalesCancel, and a reminder or promise CustomersWrite.
inline constexpr CommandRow kCustomerCommands[] = {
    command<&app::list_customers>("list_customers", needs(Permission::CustomersRead)),
    command<&app::get_customer>("get_customer", needs(Permission::CustomersRead)),
    command<&app::search_customers>("search_customers", needs(Permission::CustomersRead)),
    command<&app::save_customer_checked>("save_customer", needs(Permission::CustomersWrite)),
    command<&app::khata_statement>("khata_statement", needs(Permission::CustomersRead)),
    command<&app::record_khata_collection>("collect_khata", needs(Permission::SalesWrite)),
    command<&app::post_khata_correction>("adjust_khata", needs(Permission::SalesCancel)),
    command<&app::build_statement_print>("statement_print", needs(Permission::CustomersRead)),
    command<&app::send_khata_reminder>("khata_reminder", needs(Permission::CustomersWrite)),
    command<&app::save_khata_promise_checked>("khata_promise", needs(Permission::CustomersWrite)),
    command<&app::clear_khata_promise>("clear_khata_promise", needs(Permission::CustomersWrite)),
    command<&app::khata_board>("khata_board", needs(Permission::CustomersRead)),
};

}  // namespace rv::desktop::commands
