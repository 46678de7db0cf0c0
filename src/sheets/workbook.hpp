#pragma once
// The spreadsheet formats behind one small interface: the sheet names in workbook order, and
// one sheet's stored values streamed into a SheetGrid. read_workbook (import_readers.hpp)
// recognises the format and chooses the sheet.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "sheets/sheet_grid.hpp"

namespace rv::sheets {

enum class SheetRead : std::uint8_t {
  Done,        // read whole, or stopped by the grid (its stopped() says why)
  Unreadable,  // the sheet's part is missing or damaged
  TooLarge,    // a decompression cap was reached: the workbook is refused
};

class Workbook {
 public:
  virtual ~Workbook() = default;
  virtual const std::vector<std::string>& sheet_names() const = 0;
  virtual SheetRead read_sheet(std::size_t index, SheetGrid& grid) = 0;
};

// Each answers none when the bytes are not of its format, or the workbook is damaged,
// protected or too large to read.
std::unique_ptr<Workbook> open_xls_workbook(std::span<const std::uint8_t> bytes);
std::unique_ptr<Workbook> open_xlsx_workbook(std::span<const std::uint8_t> bytes);
std::unique_ptr<Workbook> open_xlsb_workbook(std::span<const std::uint8_t> bytes);
std::unique_ptr<Workbook> open_ods_workbook(std::span<const std::uint8_t> bytes);

}  // namespace rv::sheets
