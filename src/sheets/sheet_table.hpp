#pragma once
// The rows of a table file, whatever its kind. Everything after reading works on these and
// never looks at the file again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rv::sheets {

struct SheetRow {
  // 1-based. A text file: the line on which the record begins. A workbook: the sheet's row
  // number. Never renumbered, so the lines of left-out rows are gaps.
  std::uint32_t line = 0;
  // In column order; at least one is non-empty. A workbook row is as wide as the sheet's used
  // area and starts at its first column; a text row has its own record's length.
  std::vector<std::string> cells;
  bool operator==(const SheetRow&) const = default;
};

struct SheetTable {
  std::vector<std::string> sheets;  // a workbook's sheet names in order; empty for text
  std::string sheet;                // the sheet read; empty for text
  std::vector<SheetRow> rows;       // file order, at most kMaxRows
};

inline constexpr std::size_t kMaxFileBytes = 12 * 1024 * 1024;
// 20000 rows of items, and 50 spare rows for titles and totals.
inline constexpr std::size_t kMaxRows = 20'050;

}  // namespace rv::sheets
