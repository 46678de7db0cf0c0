#include "app/customers/customer_reads.hpp"

#include <map>
#include <mutex>
#include <string>

#include "app/frame/locked_read.hpp"
#include "app/frame/text_input.hpp"
#include "domain/try.hpp"
#include "storage/customers/customer_store.hpp"

namespace rv::app {
namespace {

using storage::Customer;
using storage::CustomerPage;
using storage::load_customer;
using storage::query_customer_page;
using storage::search_counter_customers;

// The shop's dues as last read, per database file (its folder and installation), so that a
// list page reads every khata row only when the khata has grown since.
class KeptDues {
 public:
  std::optional<storage::KhataDues> get(const AppState& app) {
    std::lock_guard lock(mutex_);
    auto it = kept_.find(key(app));
    return it == kept_.end() ? std::nullopt : it->second;
  }
  void put(const AppState& app, const std::optional<storage::KhataDues>& dues) {
    std::lock_guard lock(mutex_);
    kept_[key(app)] = dues;
  }

 private:
  static std::string key(const AppState& app) { return app.data_dir.string() + '\n' + app.identity.device_id; }
  std::mutex mutex_;
  std::map<std::string, std::optional<storage::KhataDues>> kept_;
};

KeptDues& kept_dues() {
  static KeptDues kept;
  return kept;
}

}  // namespace

AppResult<CustomerPage> list_customers(AppState& app, const Actor&, const ListCustomersArgs& in) {
  RV_TRY(check_search_text(in.query.q));
  std::optional<storage::KhataDues> known = kept_dues().get(app);
  auto page = read_locked(app, [&](storage::Db& db) { return query_customer_page(db, in.query, known); });
  if (page) kept_dues().put(app, known);
  return page;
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
