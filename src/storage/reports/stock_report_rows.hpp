#pragma once
// The rows of the stock reports: value on hand, near expiry, slow movers and write-offs. Each
// only reads; the caller holds a read connection.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/sqlite.hpp"

namespace rv::storage {

// A medicine's live batches holding stock, added up.
struct StockValueRow {
  std::string name;
  std::string rack;
  std::int64_t units = 0;
  std::int64_t mrp = 0;
  std::int64_t cost = 0;  // batches without a cost count as 0
  std::int64_t unknown_costs = 0;
};

struct NearExpiryRow {
  std::string name;
  std::string batch_no;
  std::string expiry;
  std::optional<std::int64_t> days_left;  // none when the expiry is not a date
  std::int64_t units = 0;
  std::int64_t mrp = 0;
  std::optional<std::int64_t> cost;  // none without a cost
  std::string supplier_name;         // of the last posted bill that brought the batch in, or ''
};

// A medicine in stock with no posted sale since the cut-off.
struct SlowMoverRow {
  std::string name;
  std::string rack;
  std::int64_t units = 0;
  std::int64_t mrp = 0;
  std::optional<std::string> last_sold;
};

struct WriteOffRow {
  std::string date;  // the business date
  std::string name;
  std::string batch_no;
  std::string expiry;
  std::int64_t units = 0;
  std::int64_t mrp = 0;
  std::optional<std::int64_t> cost;
  std::string reason;
  std::string by;  // '' when the user is unknown
};

// By name.
StorageResult<std::vector<StockValueRow>> load_stock_value(Db& db);
// Live batches holding stock that expire by `limit`, days left counted from `today`; soonest first.
StorageResult<std::vector<NearExpiryRow>> load_near_expiry(Db& db, std::string_view limit, std::string_view today);
// Highest value first.
StorageResult<std::vector<SlowMoverRow>> load_slow_movers(Db& db, std::string_view cut_off);
// Write-offs made in [from_ms, to_ms), oldest first.
StorageResult<std::vector<WriteOffRow>> load_write_offs(Db& db, std::int64_t from_ms, std::int64_t to_ms);

}  // namespace rv::storage
