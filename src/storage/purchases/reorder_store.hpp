#pragma once
// The medicines to buy again: active medicines whose unexpired stock is at or below their
// reorder level, with the supplier who last delivered each, the rate paid then and the packs
// still due on open orders. The caller holds the database lock.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/money.hpp"
#include "storage/identity.hpp"
#include "storage/sqlite.hpp"

namespace rv::storage {

struct LowStockMedicine {
  RowId medicine_id;
  std::string name;
  std::string manufacturer;
  std::string pack_label;
  std::int64_t pack_size = 1;
  std::int64_t stock_units = 0;  // in live batches not expired on the given date
  std::int64_t reorder_units = 0;
  std::optional<RowId> last_supplier_id;
  std::optional<std::string> last_supplier;
  std::optional<domain::Paise> last_rate;
  std::int64_t on_order = 0;  // packs still due on open and partial orders
};

// Emptiest first (stock ÷ level), then by name; at most 500. Stock in batches expiring before
// `expiry_from` counts as none. With a supplier, only medicines last bought from it.
StorageResult<std::vector<LowStockMedicine>> query_low_stock(Db& db, std::string_view expiry_from,
                                                             const std::optional<RowId>& supplier_id);

}  // namespace rv::storage
