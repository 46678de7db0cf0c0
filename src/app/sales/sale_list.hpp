#pragma once
// The bills list: filtered by dates, customer, status and typed text, newest first, with the
// count and the posted amount of every matching bill.
#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "storage/sales/sale_list.hpp"

namespace rv::app {

using storage::SaleListPage;
using storage::SaleListRow;
using storage::SaleQuery;

struct ListSalesArgs {
  SaleQuery query;
};

// The body of list_sales (the guard, the sales view, is the caller's): the count and the page
// under one hold of the database lock.
AppResult<SaleListPage> list_sales(AppState& app, const Actor& actor, const ListSalesArgs& in);

}  // namespace rv::app
