#pragma once
// The customer screens' three reads, each under one hold of the database lock: the customer
// list, one customer, and the billing screen's quick search. None writes.
#include <string>
#include <vector>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "storage/customers/customer.hpp"
#include "storage/identity.hpp"

namespace rv::app {

struct ListCustomersArgs {
  storage::CustomerQuery query;
};
struct GetCustomerArgs {
  storage::RowId id;
};
struct SearchCustomersArgs {
  std::string q;
};

// The body of list_customers (the guard, customers_read, is the caller's).
AppResult<storage::CustomerPage> list_customers(AppState& app, const Actor& actor,
                                                const ListCustomersArgs& in);
// The body of get_customer: NotFound "customer not found" for a missing or deleted one.
AppResult<storage::Customer> get_customer(AppState& app, const Actor& actor,
                                          const GetCustomerArgs& in);
// The body of search_customers: at most 30, latest visit first.
AppResult<std::vector<storage::Customer>> search_customers(AppState& app, const Actor& actor,
                                                           const SearchCustomersArgs& in);

}  // namespace rv::app
