#pragma once
// The built-in starter catalogue: 105 commonly sold medicines and pharmacy items with their
// composition, maker, pack, schedule and tax, offered to a new shop so that it need not type
// them. No prices or stock: those come from batches.
#include <optional>
#include <string_view>
#include <vector>

#include "app/medicines/medicine_fields.hpp"

namespace rv::app {

// The built-in list as medicine fields, in list order. Derived fields: the product type from
// the category, fridge storage for insulin, loose selling for packs of two or more of
// tablets, capsules, strips, masks, syringes or rotacaps.
std::vector<MedicineFields> load_starter_catalogue();
// The same over another text of the same tab-separated form (the header is skipped as a line
// whose pack size is no number); a line that can't be read is skipped.
std::vector<MedicineFields> load_starter_catalogue(std::string_view text);

// The next readable line of `rest` as fields, `rest` moved past it; none at the end.
std::optional<MedicineFields> next_starter_row(std::string_view& rest);

}  // namespace rv::app
