/*
 * Picks the bill lines that come back in whole packs by matching the given lines against the
 * sale's medicines that the store lists as not sold loose.
 */
#include "app/sales/whole_pack_returns.hpp"

#include <algorithm>

#include "domain/try.hpp"
#include "storage/sales/sale_store.hpp"

namespace rv::app {

storage::StorageResult<std::vector<std::uint32_t>> whole_pack_lines(storage::Db& db, const storage::RowId& sale_id,
                                                                    const std::vector<storage::SaleLine>& lines) {
  RV_ASSIGN(const std::vector<storage::RowId> unloose, storage::list_unloose_sale_medicines(db, sale_id));
  std::vector<std::uint32_t> whole;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const storage::SaleLine& line = lines[i];
    // pack_size is tested before it divides, so a zero never reaches the remainder. With packs of
    // 15, a line of 30 units passes and one of 20 does not.
    if (line.pack_size > 1 && line.units % line.pack_size == 0 &&
        std::find(unloose.begin(), unloose.end(), line.medicine_id) != unloose.end()) {
      whole.push_back(static_cast<std::uint32_t>(i));
    }
  }
  return whole;
}

}  // namespace rv::app
