#include "app/customers/customer_reads.hpp"

#include "app/customers/customer_store.hpp"
#include "app/frame/locked_read.hpp"

namespace rv::app {

AppResult<CustomerPage> list_customers(AppState& app, const Actor&, const ListCustomersArgs& in) {
  return read_locked(app, [&](storage::Db& db) { return query_customer_page(db, in.query); });
}

AppResult<Customer> get_customer(AppState& app, const Actor&, const GetCustomerArgs& in) {
  return read_locked(app, [&](storage::Db& db) { return load_customer(db, in.id); });
}

AppResult<std::vector<Customer>> search_customers(AppState& app, const Actor&,
                                                  const SearchCustomersArgs& in) {
  return read_locked(app, [&](storage::Db& db) { return search_counter_customers(db, in.q); });
}

}  // namespace rv::app
