#pragma once
// The reorder list: active medicines whose unexpired stock is at or below their reorder level,
// with the supplier who last delivered each, the rate paid then, the packs still due on open
// orders and a suggested number of packs (enough to reach twice the level). Read only.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "domain/money.hpp"
#include "storage/identity.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

inline constexpr std::int64_t kReorderListLimit = 500;

struct ReorderLine {
  storage::RowId medicine_id;
  std::string name;
  std::string manufacturer;
  std::string pack_label;
  std::int64_t pack_size = 1;
  std::int64_t stock_units = 0;  // in live batches not expired on the given date
  std::int64_t reorder_units = 0;
  std::int64_t suggest_packs = 0;
  std::optional<storage::RowId> last_supplier_id;
  std::optional<std::string> last_supplier;
  std::optional<domain::Paise> last_rate;
  std::int64_t on_order = 0;  // packs still due on open and partial orders
};

// Packs to order: up to twice the reorder level, less what is on order; at least 1 when
// nothing is on order.
std::int64_t suggest_packs(std::int64_t stock_units, std::int64_t reorder_units,
                           std::int64_t pack_size, std::int64_t on_order);

// Emptiest first (stock ÷ level), then by name; at most 500. Stock in batches expiring before
// `expiry_from` counts as none. With a supplier, only medicines last bought from it.
storage::StorageResult<std::vector<ReorderLine>> load_reorder_list(
    storage::Db& db, std::string_view expiry_from,
    const std::optional<storage::RowId>& supplier_id);

struct ReorderListArgs {
  std::optional<storage::RowId> supplier_id{};  // none for every supplier
};

// The body of reorder_list (the guard, the purchases view rule, is the caller's): the list as
// of today's business date under one hold of the lock.
AppResult<std::vector<ReorderLine>> reorder_list(AppState& app, const Actor& actor,
                                                 const ReorderListArgs& in);

}  // namespace rv::app
