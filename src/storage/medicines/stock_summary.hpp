#pragma once
// The counts and stock values at the head of the inventory screen, read on the caller's
// connection under the caller's database lock.
#include <cstdint>
#include <optional>
#include <string_view>

#include "domain/money.hpp"
#include "storage/sqlite.hpp"

namespace rv::storage {

struct StockSummary {
  std::int64_t medicines = 0;  // active, live
  std::int64_t low = 0;        // of those, a reorder level set and stock at or below it
  std::int64_t out = 0;        // of those, no stock
  std::int64_t expiring = 0;   // live medicines with stock expiring from today to the horizon
  std::int64_t expired = 0;    // live medicines with stock expired before today
  // batches with a known cost: cost × units ÷ pack size; always filled here, withheld by the
  // commands from users who may not see costs
  std::optional<domain::Paise> value_cost;
  domain::Paise value_mrp = 0;   // every batch with stock: MRP × units ÷ pack size
};

// Stock is the sum of qty_units over live batches, expired ones included; each batch's value
// is truncated to a whole paisa before adding. The counts and values are the figures kept
// beside the batches; the expiring from the batches' expiry index and the expired from the
// kept nearest expiries. A
// value sum beyond 64 bits is "Amount is too large" rather than a rounded figure.
StorageResult<StockSummary> read_stock_summary(Db& db, std::string_view today,
                                               std::string_view horizon);

}  // namespace rv::storage
