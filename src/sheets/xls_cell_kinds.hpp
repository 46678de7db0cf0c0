#pragma once
// FreeXL reads an xls cell that holds TRUE, FALSE or an error value (#N/A, #DIV/0!) as a plain
// integer, so #N/A in a quantity column would read as 1. This finds those cells itself: the
// workbook stream out of the OLE container, then each sheet's BOOLERR records and the formulas
// whose cached result is a boolean or an error.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace rv::sheets {

struct XlsCellKinds {
  // (row << 16 | column) -> the cell's text: "true", "false", or "" for an error. Sorted.
  std::vector<std::pair<std::uint32_t, std::string>> cells;
  // The text a cell should read as, when it is one of them.
  const std::string* find(std::uint32_t row, std::uint16_t column) const;
};

// By sheet name. None when the container or the workbook stream can't be read this way.
std::optional<std::map<std::string, XlsCellKinds>> scan_xls_cell_kinds(
    std::span<const std::uint8_t> bytes);

}  // namespace rv::sheets
