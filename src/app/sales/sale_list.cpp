/*
 * Checks the search text before the database is touched, then runs the page query through
 * read_locked and returns its result.
 */
#include "app/sales/sale_list.hpp"

#include "app/base/locked_read.hpp"
#include "app/base/text_input.hpp"
#include "domain/try.hpp"

namespace rv::app {

AppResult<SaleListPage> list_sales(AppState& app, const Actor&, const ListSalesArgs& in) {
  RV_TRY(check_search_text(in.query.q));
  return read_locked(app, [&](storage::Db& db) { return storage::query_sale_page(db, in.query); });
}

}  // namespace rv::app
