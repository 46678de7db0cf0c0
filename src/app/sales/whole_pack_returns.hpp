#pragma once
// Medicines that are not sold loose go out in whole packs, and come back the same way: a
// return of such a line counts whole packs, never the loose units inside them.
#include <cstdint>
#include <vector>

#include "storage/identity.hpp"
#include "storage/sales/sale.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

// The positions of the bill's lines that come back in whole packs only, ascending: the
// medicine is not sold loose now, its pack holds more than one unit and the line went out in
// whole packs (a line sold loose before the medicine was switched comes back as it was sold).
// `lines` are the bill's lines in position order.
storage::StorageResult<std::vector<std::uint32_t>> whole_pack_lines(storage::Db& db, const storage::RowId& sale_id,
                                                                    const std::vector<storage::SaleLine>& lines);

}  // namespace rv::app
