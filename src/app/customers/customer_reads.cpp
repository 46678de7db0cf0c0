/*
 * Each read runs one storage query inside read_locked and passes its outcome on as an AppResult.
 * The two that take search text check it first, so refused text returns before read_locked is
 * called. The Actor parameter is left unnamed because nothing here reads it.
 */
#include "app/customers/customer_reads.hpp"

#include "app/base/locked_read.hpp"
#include "app/base/text_input.hpp"
#include "domain/try.hpp"
#include "storage/customers/customer_store.hpp"

namespace rv::app {
namespace {

using storage::Customer;
using storage::CustomerPage;
using storage::load_customer;
using storage::query_customer_page;
using storage::search_counter_customers;

}  // namespace

AppResult<CustomerPage> list_customers(AppState& app, const Actor&, const ListCustomersArgs& in) {
  // Only the text is checked here; the other query fields go to storage as given.
  RV_TRY(check_search_text(in.query.q));
  return read_locked(app, [&](storage::Db& db) { return query_customer_page(db, in.query); });
}

AppResult<Customer> get_customer(AppState& app, const Actor&, const GetCustomerArgs& in) {
  return read_locked(app, [&](storage::Db& db) { return load_customer(db, in.id); });
}

AppResult<std::vector<Customer>> search_customers(AppState& app, const Actor&,
                                                  const SearchCustomersArgs& in) {
  RV_TRY(check_search_text(in.q));
  return read_locked(app, [&](storage::Db& db) { return search_counter_customers(db, in.q); });
}

}  // namespace rv::app
