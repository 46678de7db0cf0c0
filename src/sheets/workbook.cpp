// The workbook half of read_table_file: the format from the content, then the sheet.
#include "sheets/workbook.hpp"

#include "sheets/table_readers.hpp"

namespace rv::sheets {
namespace {

std::unique_ptr<Workbook> open_any(std::span<const std::uint8_t> bytes) {
  // The older binary format first, then the three zip-based ones.
  if (auto book = open_xls_workbook(bytes)) return book;
  if (auto book = open_xlsx_workbook(bytes)) return book;
  if (auto book = open_xlsb_workbook(bytes)) return book;
  return open_ods_workbook(bytes);
}

SheetError unreadable_workbook() {
  return SheetError::of(SheetErrorKind::UnreadableWorkbook);
}

// The grid's rows, or the refusal its stop stands for.
SheetResult<std::vector<SheetRow>> rows_of(SheetGrid& grid) {
  switch (grid.stopped()) {
    case GridStop::TooManyRows:
      return std::unexpected(SheetError::of(SheetErrorKind::TooManyRows));
    case GridStop::TooLarge:
      return std::unexpected(unreadable_workbook());
    case GridStop::None: break;
  }
  return grid.take_rows();
}

}  // namespace

SheetResult<SheetTable> read_workbook(std::span<const std::uint8_t> bytes,
                                      const std::optional<std::string>& sheet) {
  auto book = open_any(bytes);
  if (!book) return std::unexpected(unreadable_workbook());
  SheetTable table;
  table.sheets = book->sheet_names();

  if (sheet) {
    std::size_t index = 0;
    while (index < table.sheets.size() && table.sheets[index] != *sheet) ++index;
    if (index == table.sheets.size()) {
      return std::unexpected(SheetError::no_such_sheet(*sheet));
    }
    SheetGrid grid;
    const SheetRead read = book->read_sheet(index, grid);
    if (read == SheetRead::TooLarge) return std::unexpected(unreadable_workbook());
    if (read == SheetRead::Unreadable) return std::unexpected(SheetError::sheet_unreadable(*sheet));
    table.sheet = *sheet;
    auto rows = rows_of(grid);
    if (!rows) return std::unexpected(rows.error());
    table.rows = std::move(*rows);
    return table;
  }

  if (table.sheets.empty()) return std::unexpected(SheetError::of(SheetErrorKind::NoSheets));
  // The first sheet that holds a table of two rows or more; sheets that can't be read are
  // passed over. The first sheet's grid is kept in case none qualifies: it is then small.
  SheetGrid first;
  bool first_read = false;
  for (std::size_t index = 0; index < table.sheets.size(); ++index) {
    SheetGrid grid;
    const SheetRead read = book->read_sheet(index, grid);
    if (read == SheetRead::TooLarge || grid.stopped() == GridStop::TooLarge) {
      return std::unexpected(unreadable_workbook());
    }
    if (read == SheetRead::Unreadable) continue;
    // A sheet stopped at the row limit holds far more than two rows.
    if (grid.holds_a_table() || grid.stopped() == GridStop::TooManyRows) {
      table.sheet = table.sheets[index];
      auto rows = rows_of(grid);
      if (!rows) return std::unexpected(rows.error());
      table.rows = std::move(*rows);
      return table;
    }
    if (index == 0) {
      first = std::move(grid);
      first_read = true;
    }
  }
  table.sheet = table.sheets.front();
  if (!first_read) return std::unexpected(SheetError::sheet_unreadable(table.sheet));
  auto rows = rows_of(first);
  if (!rows) return std::unexpected(rows.error());
  table.rows = std::move(*rows);
  return table;
}

}  // namespace rv::sheets
