#pragma once
// A supplier's invoice file loaded into the purchase entry: the preview that settles the
// header line and offers the column map (the supplier's saved one when the header is the
// same, else a guess), the read that turns item rows into purchase lines, and the item matches
// the user confirms afterwards. The file is read and hashed without the database lock; the
// lock is held only for the meta store and the medicines. The purchases_write guard is the
// row's.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/frame/app_error.hpp"
#include "app/frame/app_state.hpp"
#include "app/frame/guards.hpp"
#include "app/import/column_memory.hpp"
#include "app/import/sheet_table.hpp"
#include "app/wire/reader.hpp"
#include "storage/identity.hpp"

namespace rv::app {

struct PurchaseFilePreviewArgs {
  storage::RowId supplier_id;               // whose saved columns are offered (not looked up)
  std::string path;
  std::optional<std::string> sheet;         // none: the first sheet that holds a table
  std::optional<std::uint32_t> header_line; // none: detect_header_row's choice
};

struct PurchaseFilePreview {
  std::string file_name;
  std::string file_sha256;  // 64 lower-case hex digits of the file's bytes
  std::vector<std::string> sheets;
  std::string sheet;
  std::uint32_t header_line = 0;
  std::vector<std::string> headers;  // one label per column of the widest row
  std::vector<SheetRow> sample;      // the first 8 rows below the header, as read
  std::uint32_t data_rows = 0;       // rows below the header line
  std::vector<ColumnMap> columns;
  DateOrder date_order = DateOrder::Dmy;
  bool remembered = false;  // the saved columns were taken
};

// The refusals of open_import_file and read_table_file; "That file has no rows"; "Line {} is
// empty — choose the line with the column names"; a saved value that does not read fails as
// an Internal JSON error rather than falling back to the guess. Writes nothing.
AppResult<PurchaseFilePreview> purchase_file_preview(AppState& app, const Actor& actor,
                                                     const PurchaseFilePreviewArgs& args);

// file_name, file_sha256, sheets, sheet, header_line, headers, sample, data_rows, columns,
// date_order, remembered.
void write_value(std::string& out, const PurchaseFilePreview& preview);

// The SHA-256 of the bytes in lower-case hex, as previews report it and reads compare it.
std::string file_sha256_hex(const std::vector<std::uint8_t>& bytes);

// The row with the header line and the column labels built from it; Validation "Line {} is
// empty — choose the line with the column names" when no row has that line.
struct HeaderRow {
  const SheetRow* row = nullptr;
  std::vector<std::string> labels;
};
AppResult<HeaderRow> find_header_row(const std::vector<SheetRow>& rows, std::uint32_t line);

}  // namespace rv::app

namespace rv::app::wire {
// supplier_id, path, sheet, header_line.
template <> const RecordSpec<PurchaseFilePreviewArgs>& WireRecord<PurchaseFilePreviewArgs>::layout();
}  // namespace rv::app::wire
