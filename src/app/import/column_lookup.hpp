#pragma once
// Which column of a row holds which field, as the user mapped them, and the cell it gives.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "app/import/import_file.hpp"
#include "app/wire/line_inputs.hpp"
#include "domain/unicode.hpp"

namespace rv::app {

// Field -> column; a field mapped twice keeps its last column (callers refuse that first).
class ColumnLookup {
 public:
  explicit ColumnLookup(const std::vector<ColumnMap>& columns) {
    for (const ColumnMap& map : columns) column_of_[static_cast<std::size_t>(map.field)] = map.column;
  }
  bool mapped(ColumnField field) const { return column_of_[static_cast<std::size_t>(field)].has_value(); }
  // The field's cell trimmed of white space; none when the field is not mapped, the row is
  // shorter than its column or the trimmed cell is empty.
  std::optional<std::string_view> cell(const SheetRow& row, ColumnField field) const {
    const auto column = column_of_[static_cast<std::size_t>(field)];
    if (!column || *column >= row.cells.size()) return std::nullopt;
    const std::string_view text = domain::trim_unicode(row.cells[*column]);
    if (text.empty()) return std::nullopt;
    return text;
  }

 private:
  std::array<std::optional<std::uint32_t>, 20> column_of_{};
};

}  // namespace rv::app
