#pragma once
// A table file's bytes, then its rows whatever its kind (separated text, or an xls, xlsx,
// xlsm, xlsb or ods workbook). Both work on their arguments only and may run on any task at
// once; a refusal returns nothing partial.
//
// Callers: open_table_file, then their own digest of the same bytes if they need one, then
// read_table_file with the same path and the sheet the user chose.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sheets/sheet_error.hpp"
#include "sheets/sheet_table.hpp"

namespace rv::sheets {

// The whole file. Only regular files (links followed) are read, and never more than the
// 12 MB limit + 1 byte, so a file that grows while it is read is still refused.
// CantOpen; Empty; TooLarge (with the size); CantRead.
SheetResult<std::vector<std::uint8_t>> open_table_file(std::string_view path);

// The path only chooses text (.csv, .txt) or workbook (.xls, .xlsx, .xlsm, .xlsb, .ods, any
// case); a workbook's format is told from its content. `sheet` names the workbook sheet
// (exactly); none reads the first sheet that holds a table of two rows or more.
// WrongKind; BadRecord; UnreadableWorkbook (also for workbooks too large to hold:
// decompressed bytes and cells are capped); NoSuchSheet; NoSheets; SheetUnreadable;
// TooManyRows.
SheetResult<SheetTable> read_table_file(std::string_view path, std::span<const std::uint8_t> bytes,
                                        const std::optional<std::string>& sheet);

}  // namespace rv::sheets
