#pragma once
// The `customers` table's store (storage/customers/customer_store.hpp) as the customer
// operations name it.
#include "app/customers/customer.hpp"
#include "storage/customers/customer_store.hpp"

namespace rv::app {

using storage::build_customer_values;
using storage::collect_customer_rows;
using storage::customer_columns;
using storage::customer_entity;
using storage::find_duplicate_customer;
using storage::keep_digits;
using storage::kCustomerBalanceSql;
using storage::kCustomersTable;
using storage::load_customer;
using storage::map_customer_row;
using storage::next_customer_row;
using storage::query_customer_page;
using storage::search_counter_customers;

}  // namespace rv::app
