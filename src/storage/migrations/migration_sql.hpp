/*
 * Declares the functions that hand out the schema's SQL, one for each step, as views of text. The
 * number beside a declaration is the step's place in the upgrade order, and later steps build on
 * tables and indexes that earlier ones made, so the order matters as much as the text.
 */
#pragma once
// The SQL text of each migration, one file per migration beside this header.
#include <string_view>

namespace rv::storage::migration_sql {

std::string_view init();                     // 1
std::string_view medicines();                // 2
std::string_view imports();                  // 3
std::string_view sales();                    // 4
std::string_view returns();                  // 5
std::string_view purchases();                // 6
std::string_view purchase_returns_orders();  // 7
std::string_view stock_counts();             // 8
std::string_view rx_orders_promises();       // 9
std::string_view day_closes();               // 10
std::string_view volume_indexes();           // 11
std::string_view medicine_list_index();      // 12
std::string_view stock_indexes();            // 13
std::string_view khata_index();              // 14
std::string_view rx_order_indexes();         // 15
std::string_view report_indexes();           // 16
std::string_view medicine_search_indexes();  // 17
std::string_view purchase_line_medicine_index();  // 18
std::string_view counter_read_indexes();          // 19
std::string_view supplier_ledger_index();         // 20
std::string_view report_read_indexes();           // 21
std::string_view medicine_name_prefix_index();     // 22
std::string_view customer_balances();              // 23
std::string_view live_customer_names();            // 24
std::string_view list_figures();                   // 25
// The tests hold the list to these names in this order and its last version to
// kLatestSchemaVersion, so a new step changes all of them together.
std::string_view report_scan_indexes();            // 26

}  // namespace rv::storage::migration_sql
