#pragma once
// One bill as the bill page, its print, the answer of post_bill and of a cancellation show
// it: the bill, its lines and payments, its returns and prescription photos, the customer's
// khata balance now and why it could not be cancelled today.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "domain/money.hpp"
#include "storage/sales/prescription_photos.hpp"
#include "storage/sales/sale.hpp"
#include "storage/sales/sale_return.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

struct SaleDetail {
  storage::Sale sale;
  std::vector<storage::SaleLine> lines;        // costs only for cost viewers
  std::vector<storage::SalePayment> payments;  // in the order saved
  std::string title;                           // "Tax invoice" or "Bill of supply"
  std::optional<domain::Paise> customer_balance;  // none for a walk-in bill
  std::vector<storage::SaleReturn> returns;       // oldest first
  storage::RowId request_id;
  std::vector<storage::RxImage> rx;     // photos under request_id, oldest first
  std::optional<std::string> cancel_blocked;  // none: it could be cancelled today
  std::vector<std::uint32_t> whole_pack_lines;  // positions of lines that come back in whole packs
};

struct SaleIdArgs {
  storage::RowId id;
};

// The bill `id` on a connection whose lock the caller holds, against today's business date
// "%Y-%m-%d". A missing or deleted bill is NotFound "bill not found"; the first failure ends
// the read, so nothing partial is answered.
AppResult<SaleDetail> load_sale_detail(storage::Db& db, const Actor& actor, const storage::RowId& id,
                                       std::string_view today);

// The body of sale_detail (the guard, the sales view, is the caller's).
AppResult<SaleDetail> sale_detail(AppState& app, const Actor& actor, const SaleIdArgs& in);

}  // namespace rv::app
