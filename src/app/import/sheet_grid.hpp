#pragma once
// The cells of one sheet as a workbook reader streams them: kept sparse while reading, and
// padded to the used area's width only for the rows that are kept. A stray value far to the
// right, a huge repeat count or a decompression bomb therefore costs only what the caps
// allow: the reader stops as soon as one is passed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/import/sheet_table.hpp"

namespace rv::app {

// Padded cells of the kept rows (rows × used width), and bytes of cell text, one sheet may
// hold; far above any bill or stock list, far below what would exhaust memory.
inline constexpr std::size_t kMaxGridCells = 4 * 1024 * 1024;
inline constexpr std::size_t kMaxGridTextBytes = 128 * 1024 * 1024;

enum class GridStop : std::uint8_t {
  None,
  TooManyRows,  // a 20,051st non-empty row
  TooLarge,     // a cap passed: the workbook is refused as unreadable
};

class SheetGrid {
 public:
  // A stored value at 0-based (row, column), already converted to its cell text. Values with
  // empty text still count towards the used area. False once reading must stop.
  bool add(std::uint32_t row, std::uint32_t column, std::string text);
  // The same value repeated over `count` columns from `column` (ods cell repeats).
  bool add_repeated(std::uint32_t row, std::uint32_t column, std::uint32_t count,
                    const std::string& text);
  // Stop for a reason found by the reader (a cell text beyond its cap).
  void stop(GridStop why) { stop_ = why; }

  GridStop stopped() const { return stop_; }
  // The used area holds at least one value and spans two rows or more.
  bool holds_a_table() const { return any_ && last_row_ > first_row_; }

  // The kept rows, each as wide as the used area, lines 1-based.
  std::vector<SheetRow> take_rows();

 private:
  struct SparseRow {
    std::uint32_t row = 0;
    std::vector<std::pair<std::uint32_t, std::string>> cells;
  };
  void widen(std::uint32_t row, std::uint32_t first_column, std::uint32_t last_column);
  bool within_caps();
  SparseRow* row_for(std::uint32_t row);

  std::vector<SparseRow> rows_;
  bool any_ = false;
  bool unordered_ = false;
  std::uint32_t first_row_ = 0, last_row_ = 0, first_column_ = 0, last_column_ = 0;
  std::size_t text_bytes_ = 0;
  GridStop stop_ = GridStop::None;
};

}  // namespace rv::app
