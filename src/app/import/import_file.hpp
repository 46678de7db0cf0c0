#pragma once
// Every file import starts here: the file's bytes, then its rows whatever its kind (the
// readers of sheets/table_file.hpp), with each refusal turned into the sentence the user
// reads. Neither operation touches the database or holds a lock; they may run on any task at
// once. Every refusal is a Validation error, and nothing partial is returned.
//
// Callers: open_import_file, then their own SHA-256 of the same bytes, then read_table_file
// with the same path and the sheet the user chose.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/app_error.hpp"
#include "sheets/sheet_error.hpp"
#include "sheets/sheet_table.hpp"

namespace rv::app {

using sheets::SheetRow;
using sheets::SheetTable;

// The row limit as users are told it; the reader keeps 50 more for titles and totals.
inline constexpr std::size_t kToldImportRows = 20'000;

// "Couldn't open that file. It may have been moved, or is open in another program.";
// "That file is empty"; "That file is {:.1} MB; the limit is 12 MB. Export only the item
// list."; "Couldn't read that file. Close it in Excel and try again."
AppResult<std::vector<std::uint8_t>> open_import_file(std::string_view path);

// "Choose a .csv, .xlsx or .xls file"; "Line {}: {}"; "That spreadsheet couldn't be read.
// Save it again from Excel and retry."; "The sheet “{}” isn't in this file"; "That workbook
// has no sheets"; "The sheet “{}” couldn't be read"; "That file has more than 20000 rows.
// Split it into smaller files."
AppResult<SheetTable> read_table_file(std::string_view path, std::span<const std::uint8_t> bytes,
                                      const std::optional<std::string>& sheet);

// The sentence of each refusal above, as Validation.
AppError map_sheet_error(const sheets::SheetError& error);

}  // namespace rv::app
