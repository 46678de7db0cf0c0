/*
 * Passes a path and then the file's bytes to the sheet readers and moves out what they return.
 * Both steps send a failure through the same mapping, so a new kind of refusal needs its sentence
 * in one place. Nothing is kept between the calls: the caller carries the bytes from one to the
 * other.
 */
#include "app/import/import_file.hpp"

#include <fmt/core.h>

#include "sheets/table_file.hpp"

namespace rv::app {

// What number and text mean depends on the kind: a size in bytes for TooLarge, a line for
// BadRecord, and a sheet's name or a reason as text.
AppError map_sheet_error(const sheets::SheetError& error) {
  using Kind = sheets::SheetErrorKind;
  switch (error.kind) {
    case Kind::CantOpen:
      return validation_error(
          "Couldn't open that file. It may have been moved, or is open in another program.");
    case Kind::Empty:
      return validation_error("That file is empty");
    // Bytes are divided by 1,048,576, so 13,000,000 shows as 12.4 MB.
    case Kind::TooLarge:
      return validation_error(
          fmt::format("That file is {:.1f} MB; the limit is 12 MB. Export only the item list.",
                      static_cast<double>(error.number) / 1'048'576.0));
    case Kind::CantRead:
      return validation_error("Couldn't read that file. Close it in Excel and try again.");
    case Kind::WrongKind:
      return validation_error("Choose a .csv, .xlsx or .xls file");
    case Kind::BadRecord:
      return validation_error(fmt::format("Line {}: {}", error.number, error.text));
    case Kind::UnreadableWorkbook:
      return validation_error(
          "That spreadsheet couldn't be read. Save it again from Excel and retry.");
    case Kind::NoSuchSheet:
      return validation_error(fmt::format("The sheet “{}” isn't in this file", error.text));
    case Kind::NoSheets:
      return validation_error("That workbook has no sheets");
    case Kind::SheetUnreadable:
      return validation_error(fmt::format("The sheet “{}” couldn't be read", error.text));
    case Kind::TooManyRows:
      return validation_error(fmt::format(
          "That file has more than {} rows. Split it into smaller files.", kToldImportRows));
  }
  // Reached only by a kind that matches no case above.
  return validation_error("That spreadsheet couldn't be read. Save it again from Excel and retry.");
}

AppResult<std::vector<std::uint8_t>> open_import_file(std::string_view path) {
  auto bytes = sheets::open_table_file(path);
  if (!bytes) return std::unexpected(map_sheet_error(bytes.error()));
  return std::move(*bytes);
}

// The path counts even with the bytes at hand: CSV bytes under a .pdf name are refused.
AppResult<SheetTable> read_table_file(std::string_view path, std::span<const std::uint8_t> bytes,
                                      const std::optional<std::string>& sheet) {
  auto table = sheets::read_table_file(path, bytes, sheet);
  if (!table) return std::unexpected(map_sheet_error(table.error()));
  return std::move(*table);
}

}  // namespace rv::app
