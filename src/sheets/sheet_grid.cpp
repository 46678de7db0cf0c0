/*
 * Collects a sheet's cells sparsely, then turns them into rows of equal width. add and
 * add_repeated widen the used area, store non-empty text under its row and check the caps;
 * take_rows lays the stored cells out densely. The first breach is recorded in stop_, after which
 * both add methods refuse further cells. take_rows does not look at stop_ itself.
 */
#include "sheets/sheet_grid.hpp"

#include <algorithm>

namespace rv::sheets {

void SheetGrid::widen(std::uint32_t row, std::uint32_t first_column, std::uint32_t last_column) {
  if (!any_) {
    any_ = true;
    first_row_ = last_row_ = row;
    first_column_ = first_column;
    last_column_ = last_column;
    return;
  }
  first_row_ = std::min(first_row_, row);
  last_row_ = std::max(last_row_, row);
  first_column_ = std::min(first_column_, first_column);
  last_column_ = std::max(last_column_, last_column);
}

bool SheetGrid::within_caps() {
  // The width is that of the dense result, not the stored cells: columns 2 and 5 alone give 5 - 2
  // + 1 = 4. Widening to size_t first keeps the + 1 from wrapping at the largest column.
  const std::size_t width = any_ ? std::size_t{last_column_} - first_column_ + 1 : 0;
  if (text_bytes_ > kMaxGridTextBytes || rows_.size() * width > kMaxGridCells) {
    stop_ = GridStop::TooLarge;
    return false;
  }
  return true;
}

SheetGrid::SparseRow* SheetGrid::row_for(std::uint32_t row) {
  // Cells usually arrive row by row, so the last row is tried before any search. The returned
  // pointer is good only until another row is pushed, which may move the rows.
  if (!rows_.empty() && rows_.back().row == row) return &rows_.back();
  if (!rows_.empty() && rows_.back().row > row) {
    // Rows out of order are rare (hand-made files); merge them at the end.
    unordered_ = true;
    for (SparseRow& earlier : rows_) {
      if (earlier.row == row) return &earlier;
    }
  }
  if (rows_.size() == kMaxRows) {
    stop_ = GridStop::TooManyRows;
    return nullptr;
  }
  rows_.push_back({row, {}});
  return &rows_.back();
}

bool SheetGrid::add(std::uint32_t row, std::uint32_t column, std::string text) {
  if (stop_ != GridStop::None) return false;
  if (row == UINT32_MAX) {  // its line number would not fit
    stop_ = GridStop::TooLarge;
    return false;
  }
  // Empty cells widen the used area too, but they create no row and so do not count towards
  // kMaxRows.
  widen(row, column, column);
  if (!text.empty()) {
    SparseRow* sparse = row_for(row);
    if (!sparse) return false;
    // The size is taken before the move, which leaves the string's content unspecified.
    text_bytes_ += text.size();
    sparse->cells.emplace_back(column, std::move(text));
  }
  return within_caps();
}

bool SheetGrid::add_repeated(std::uint32_t row, std::uint32_t column, std::uint32_t count,
                             const std::string& text) {
  if (stop_ != GridStop::None || count == 0) return stop_ == GridStop::None;
  // Computed in 64 bits so the overflow shows: column 4294967295 with count 2 ends at 4294967296,
  // which is refused.
  const std::uint64_t last = std::uint64_t{column} + count - 1;
  if (last > UINT32_MAX || row == UINT32_MAX) {
    stop_ = GridStop::TooLarge;
    return false;
  }
  widen(row, column, static_cast<std::uint32_t>(last));
  if (text.empty()) return within_caps();
  // Check the width before filling it, so a huge repeat of one value stops at once.
  SparseRow* sparse = row_for(row);
  // row_for comes first so that a newly created row is included in the cell count that within_caps
  // checks.
  if (!sparse || !within_caps()) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    text_bytes_ += text.size();
    // The total is already past the cap here, so within_caps records TooLarge and returns false
    // before another copy is stored.
    if (text_bytes_ > kMaxGridTextBytes) return within_caps();
    sparse->cells.emplace_back(column + i, text);
  }
  return within_caps();
}

std::vector<SheetRow> SheetGrid::take_rows() {
  if (unordered_) {
    std::stable_sort(rows_.begin(), rows_.end(),
                     [](const SparseRow& a, const SparseRow& b) { return a.row < b.row; });
  }
  const std::size_t width = any_ ? std::size_t{last_column_} - first_column_ + 1 : 0;
  std::vector<SheetRow> rows;
  rows.reserve(rows_.size());
  for (SparseRow& sparse : rows_) {
    SheetRow row;
    row.line = sparse.row + 1;
    // Columns shift so the used area starts at index 0: with first column 2, column 5 lands in
    // cell 3. The index stays in range because widen ran before any cell was stored; gaps remain
    // empty strings.
    row.cells.resize(width);
    // A cell given twice keeps its last value.
    for (auto& [column, text] : sparse.cells) row.cells[column - first_column_] = std::move(text);
    rows.push_back(std::move(row));
    sparse.cells = {};
  }
  rows_.clear();
  return rows;
}

}  // namespace rv::sheets
