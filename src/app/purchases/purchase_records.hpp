#pragma once
// The read side of posted bills: one bill with its lines, the bill as the purchase screen shows
// it (its supplier, what is still owed on it, its due date, whether it is overdue and whether it
// can still be cancelled), the filtered and paged purchase list, and the purchase board's bills.
// Nothing here writes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "app/purchases/purchase.hpp"
#include "app/purchases/purchase_return.hpp"
#include "domain/dates.hpp"
#include "storage/identity.hpp"
#include "storage/purchases/purchase_list.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

struct PurchaseDetail {
  storage::Purchase purchase;
  std::vector<storage::PurchaseLine> lines;
  storage::Supplier supplier;  // as it is now
  domain::Paise due = 0;
  std::string due_date;
  bool overdue = false;
  std::optional<std::string> cancel_blocked;  // why the bill can't be cancelled
  std::vector<storage::PurchaseReturn> returns;
};

struct PurchaseQuery {
  std::string q{};
  std::string from{};
  std::string to{};
  std::optional<storage::RowId> supplier_id{};
  std::optional<storage::RowId> po_id{};
  DocStatusFilter status{};
  std::uint64_t limit = 0;  // clamped to 1..500
  std::uint64_t offset = 0;
};

// The purchase board reads its bills by these names.
using storage::load_purchase_board_rows;
using storage::PurchaseBoardRow;

// None when every line's units are still in its batch and none went back; otherwise the sentence
// that says why not ("Some of {} was already returned to the supplier", "Some of {} batch {} is
// already sold or moved — make a purchase return instead"). A batch that can't be read fails.
AppResult<std::optional<std::string>> check_purchase_cancellable(
    storage::Db& db, const std::vector<storage::PurchaseLine>& lines);

// The bill for the screen. The caller holds the database lock.
AppResult<PurchaseDetail> load_purchase_detail(storage::Db& db, const storage::RowId& id,
                                               const domain::Date& today);

struct ListPurchasesArgs {
  PurchaseQuery query;
};
struct PurchaseIdArgs {
  storage::RowId id;
};

// The body of list_purchases (the purchases view rule is the row's guard): "Search text is too
// long" (over 100 characters), "Date is not a valid date" for a bad `from` or `to`, then the
// count, the posted amount and the page under one hold of the lock.
AppResult<storage::PurchaseListPage> list_purchases(AppState& app, const Actor& actor,
                                           const ListPurchasesArgs& in);

// The body of purchase_detail (the guard, the purchases view rule, is the caller's).
AppResult<PurchaseDetail> purchase_detail(AppState& app, const Actor& actor,
                                          const PurchaseIdArgs& in);

}  // namespace rv::app
