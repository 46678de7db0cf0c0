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
#include <string_view>
#include <vector>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "app/import/column_memory.hpp"
#include "app/import/import_file.hpp"
#include "app/import/preview_fields.hpp"
#include "app/wire/reader.hpp"
#include "app/wire/writer.hpp"
#include "domain/money.hpp"
#include "storage/identity.hpp"
#include "storage/medicines/medicine.hpp"

namespace rv::app {

struct PurchaseFilePreviewArgs {
  storage::RowId supplier_id;               // whose saved columns are offered (not looked up)
  std::string path;
  std::optional<std::string> sheet;         // none: the first sheet that holds a table
  std::optional<std::uint32_t> header_line; // none: detect_header_row's choice
};

// What both previews (a supplier's bill, a stock list) show of the file itself.
struct TablePreview {
  std::string file_name;
  std::string file_sha256;  // 64 lower-case hex digits of the file's bytes
  std::vector<std::string> sheets;
  std::string sheet;
  std::uint32_t header_line = 0;
  std::vector<std::string> headers;  // one label per column of the widest row
  std::vector<SheetRow> sample;      // the first 8 rows below the header, as read
  std::uint32_t data_rows = 0;       // rows below the header line
};

// The file read and hashed, its table read, the header line (given, else detect_header_row's
// choice) and its labels, the sample. The refusals of open_import_file and read_table_file;
// "That file has no rows"; "Line {} is empty — choose the line with the column names". No
// database, no lock.
AppResult<TablePreview> preview_table_file(std::string_view path,
                                           const std::optional<std::string>& sheet,
                                           std::optional<std::uint32_t> header_line);
// The answer fields of a preview whose file is its member `table`, at the top level beside the
// preview's own `rest`: file_name, file_sha256, sheets, sheet, header_line, headers, sample (each
// row's cells), data_rows, then `rest`.
template <class R, class M>
wire::FieldSpec<R> table_answer(std::string_view key, M TablePreview::*member) {
  return {key, wire::kRequired, {},
          [member](std::string& out, const R& preview) { wire::write_result(out, preview.table.*member); },
          &wire::result_shape<M>};
}
template <class R>
std::vector<wire::FieldSpec<R>> table_preview_answers(std::vector<wire::FieldSpec<R>> rest) {
  using T = TablePreview;
  std::vector<wire::FieldSpec<R>> fields{
      table_answer<R>("file_name", &T::file_name), table_answer<R>("file_sha256", &T::file_sha256),
      table_answer<R>("sheets", &T::sheets), table_answer<R>("sheet", &T::sheet),
      table_answer<R>("header_line", &T::header_line), table_answer<R>("headers", &T::headers),
      {"sample", wire::kRequired, {},
       [](std::string& out, const R& preview) { write_preview_sample(out, preview.table.sample); },
       &wire::result_shape<std::vector<std::vector<std::string>>>},
      table_answer<R>("data_rows", &T::data_rows)};
  for (auto& field : rest) fields.push_back(std::move(field));
  return fields;
}

struct PurchaseFilePreview {
  TablePreview table;
  std::vector<ColumnMap> columns;
  DateOrder date_order = DateOrder::Dmy;
  bool remembered = false;  // the saved columns were taken
};

// The refusals of open_import_file and read_table_file; "That file has no rows"; "Line {} is
// empty — choose the line with the column names"; a saved value that does not read fails as
// an Internal JSON error rather than falling back to the guess. Writes nothing.
AppResult<PurchaseFilePreview> purchase_file_preview(AppState& app, const Actor& actor,
                                                     const PurchaseFilePreviewArgs& args);


// ---- reading the file into purchase lines ----------------------------------------------------

struct PurchaseFileSettings {
  storage::RowId supplier_id;  // only for the supplier's two meta keys
  std::string path;
  std::string file_sha256;     // as the preview answered it
  std::optional<std::string> sheet;
  std::uint32_t header_line = 0;
  std::vector<ColumnMap> columns;
  DateOrder date_order = DateOrder::Dmy;
};

struct PurchaseFileReadArgs {
  PurchaseFileSettings settings;
};

struct PurchaseFileLine {
  std::uint32_t line = 0;
  std::string item;
  std::optional<storage::Medicine> medicine;  // as get_medicine gives it for today
  std::string batch_no;
  std::optional<std::string> expiry;
  std::optional<domain::Paise> mrp;
  std::optional<std::int64_t> qty;
  std::optional<std::int64_t> free;
  std::optional<domain::Paise> rate;
  std::optional<domain::BasisPoints> discount_bp;
  std::optional<domain::BasisPoints> gst_bp;
  std::vector<std::string> problems;
};

struct PurchaseFileResult {
  std::vector<PurchaseFileLine> lines;
  std::uint32_t skipped = 0;
};

// Each item row below the header as a purchase line, matched to a medicine by, in order: the
// supplier's remembered match for its name key (while that medicine is active), the barcode
// (any live medicine, switched off ones too), the name with the maker, the name alone when one
// active medicine has it. Saves the supplier's column choices once lines were found; nothing
// else is written. Refusals in order: the column checks of check_purchase_columns, the file's
// own, "The file changed after it was opened. Open it again.", the stored matches or the
// medicines failing to read, the 300-line and no-item refusals of read_purchase_rows.
AppResult<PurchaseFileResult> purchase_file_read(AppState& app, const Actor& actor,
                                                 const PurchaseFileReadArgs& args);

// ---- remembered item matches -----------------------------------------------------------------

struct RememberMatchesArgs {
  storage::RowId supplier_id;
  std::vector<PurchaseMatch> matches;
};

// Adds the user's picks to the supplier's remembered matches under one holding of the lock:
// "Too many matches at once" over 300; NotFound "medicine not found" for a missing or deleted
// medicine (a switched-off one is accepted). Every failure leaves the stored matches as they
// were.
AppResult<void> remember_purchase_matches(AppState& app, const Actor& actor,
                                          const RememberMatchesArgs& args);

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
// The file's fields (table_preview_answers), columns, date_order, remembered.
template <> const RecordSpec<PurchaseFilePreview>& WireRecord<PurchaseFilePreview>::layout();
template <> const RecordSpec<PurchaseFilePreviewArgs>& WireRecord<PurchaseFilePreviewArgs>::layout();
template <> const RecordSpec<PurchaseFileSettings>& WireRecord<PurchaseFileSettings>::layout();
// settings.
template <> const RecordSpec<PurchaseFileReadArgs>& WireRecord<PurchaseFileReadArgs>::layout();
template <> const RecordSpec<PurchaseFileLine>& WireRecord<PurchaseFileLine>::layout();
template <> const RecordSpec<PurchaseFileResult>& WireRecord<PurchaseFileResult>::layout();
template <> const RecordSpec<RememberMatchesArgs>& WireRecord<RememberMatchesArgs>::layout();
}  // namespace rv::app::wire
