#pragma once
// The inventory's lists of the low, the out of stock, the expiring and the expired, without a
// search text or a schedule, for the search's store (medicine_search_store): the row ids of one
// page and the number of matches, from the stock kept beside the batches (medicine_stock,
// stock_figures) and the batches' expiry index, so that no list reads every medicine.
//
// The lists hold live, switched-on medicines. Low: a reorder level set and the stock at or under
// it; out: no stock; expiring: a batch with stock expiring from today to the horizon; expired:
// one with stock expired before today. Low and out are in name order (ignoring case), the
// expiring and the expired by their nearest expiry (of any batch with stock) and then the name;
// medicines of one name, in the order they were added.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "storage/medicines/medicine_search_store.hpp"
#include "storage/medicines/medicine_text_search.hpp"
#include "storage/sqlite.hpp"

namespace rv::storage {

struct StockFilterQuery {
  MedicineStockFilter filter = MedicineStockFilter::Low;  // Low, Out, Expiring or Expired
  std::string today;    // "%Y-%m-%d"
  std::string horizon;  // the last day of the expiring window
  std::int64_t limit = 1;
  std::int64_t offset = 0;
};

// A page past the end still answers the total.
StorageResult<RowIdPage> find_stock_filter_page(Db& db, const StockFilterQuery& query);

// The ids of the medicines, whatever their state, with a live batch holding stock that expires
// from `today` to `horizon`, from the batches' expiry index.
StorageResult<std::unordered_set<std::string>> medicines_expiring(Db& db, std::string_view today,
                                                                 std::string_view horizon);

// The ids of the deleted medicines, which are few.
StorageResult<std::unordered_set<std::string>> deleted_medicines(Db& db);

}  // namespace rv::storage
