#pragma once
// Every file import starts here: the file's bytes with friendly refusals, then its rows
// whatever its kind (separated text, or an xls, xlsx, xlsm, xlsb or ods workbook). Neither
// operation touches the database or holds a lock; they may run on any task at once. Every
// refusal is a Validation error with a sentence for the user, and nothing partial is returned.
//
// Callers: open_import_file, then their own SHA-256 of the same bytes, then read_table_file
// with the same path and the sheet the user chose.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/frame/app_error.hpp"
#include "app/import/sheet_table.hpp"
#include "domain/dates.hpp"

namespace rv::app {

// The whole file. Only regular files (links followed) are read, and never more than the
// 12 MB limit + 1 byte, so a file that grows while it is read is still refused.
// "Couldn't open that file. It may have been moved, or is open in another program.";
// "That file is empty"; "That file is {:.1} MB; the limit is 12 MB. Export only the item
// list."; "Couldn't read that file. Close it in Excel and try again."
AppResult<std::vector<std::uint8_t>> open_import_file(std::string_view path);

// The path only chooses text (.csv, .txt) or workbook (.xls, .xlsx, .xlsm, .xlsb, .ods, any
// case); a workbook's format is told from its content. `sheet` names the workbook sheet
// (exactly); none reads the first sheet that holds a table of two rows or more.
// "Choose a .csv, .xlsx or .xls file"; "Line {}: {}"; "That spreadsheet couldn't be read.
// Save it again from Excel and retry." (also for workbooks too large to hold: decompressed
// bytes and cells are capped); "The sheet “{}” isn't in this file"; "That workbook has no
// sheets"; "The sheet “{}” couldn't be read"; "That file has more than 20000 rows. Split it
// into smaller files."
AppResult<SheetTable> read_table_file(std::string_view path, std::span<const std::uint8_t> bytes,
                                      const std::optional<std::string>& sheet);

// A spreadsheet date serial (1900 system) as a date: days after 1899-12-30, a minute's
// tolerance rounding up to the next day. None below 1 (a time of day), above 2,958,465 or NaN.
std::optional<domain::Date> spreadsheet_serial_date(double serial);

}  // namespace rv::app
