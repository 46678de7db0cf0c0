#include "app/import/purchase_file.hpp"

#include <algorithm>

#include <fmt/core.h>

#include "app/import/header_columns.hpp"
#include "app/import/import_file.hpp"
#include "app/import/preview_fields.hpp"
#include "app/import/purchase_cells.hpp"
#include "domain/try.hpp"
#include "storage/digest.hpp"
#include "storage/encoding.hpp"

namespace rv::app {
namespace {

// The supplier's saved columns, read under the database lock.
AppResult<std::optional<SavedCols>> saved_columns(AppState& app, const storage::RowId& supplier) {
  RV_ASSIGN(auto db, lock_db(app));
  auto saved = load_column_map(*db, purchase_cols_key(supplier));
  if (!saved) return std::unexpected(map_storage_error(saved.error()));
  return std::move(*saved);
}

}  // namespace

std::string file_sha256_hex(const std::vector<std::uint8_t>& bytes) {
  return storage::hex_encode(storage::sha256({bytes}));
}

AppResult<HeaderRow> find_header_row(const std::vector<SheetRow>& rows, std::uint32_t line) {
  for (const SheetRow& row : rows) {
    if (row.line == line) return HeaderRow{&row, collect_column_labels(rows, row.cells)};
  }
  return std::unexpected(validation_error(
      fmt::format("Line {} is empty — choose the line with the column names", line)));
}

AppResult<PurchaseFilePreview> purchase_file_preview(AppState& app, const Actor&,
                                                     const PurchaseFilePreviewArgs& args) {
  RV_ASSIGN(const auto bytes, open_import_file(args.path));
  PurchaseFilePreview preview;
  preview.file_name = file_name_of(args.path);
  preview.file_sha256 = file_sha256_hex(bytes);
  RV_ASSIGN(SheetTable table, read_table_file(args.path, bytes, args.sheet));
  if (table.rows.empty()) return std::unexpected(validation_error("That file has no rows"));
  preview.sheets = std::move(table.sheets);
  preview.sheet = std::move(table.sheet);
  preview.header_line = args.header_line.value_or(detect_header_row(table.rows));
  RV_ASSIGN(HeaderRow header, find_header_row(table.rows, preview.header_line));
  preview.headers = std::move(header.labels);
  for (const SheetRow& row : table.rows) {
    if (row.line <= preview.header_line) continue;
    if (preview.sample.size() < kPreviewSampleRows) preview.sample.push_back(row);
    ++preview.data_rows;
  }
  const std::string signature = make_header_signature(preview.headers);

  RV_ASSIGN(auto saved, saved_columns(app, args.supplier_id));
  if (auto fits = match_saved_columns(std::move(saved), signature)) {
    preview.columns = std::move(fits->columns);
    preview.date_order = fits->date_order;
    preview.remembered = true;
    return preview;
  }
  preview.columns = guess_column_map(preview.headers);
  // A bill's plain "Rate" column is what the shop pays; the synonyms leave it unnamed because
  // a stock list's "Rate" may be any price.
  const bool has_cost = std::any_of(preview.columns.begin(), preview.columns.end(),
                                    [](const ColumnMap& map) { return map.field == ColumnField::Cost; });
  if (!has_cost) {
    for (std::size_t i = 0; i < preview.headers.size(); ++i) {
      if (normalize_header_text(preview.headers[i]) == "rate") {
        preview.columns.push_back({ColumnField::Cost, static_cast<std::uint32_t>(i)});
        break;
      }
    }
  }
  return preview;
}

void write_value(std::string& out, const PurchaseFilePreview& preview) {
  wire::ObjectWriter object(out);
  object.field("file_name", preview.file_name).field("file_sha256", preview.file_sha256);
  object.field("sheets", preview.sheets).field("sheet", preview.sheet);
  write_u32_field(object, "header_line", preview.header_line);
  object.field("headers", preview.headers);
  serialize_preview_sample_field(object, preview.sample);
  write_u32_field(object, "data_rows", preview.data_rows);
  write_column_maps_field(object, preview.columns);
  write_date_order_field(object, preview.date_order);
  object.field("remembered", preview.remembered);
  object.close();
}

}  // namespace rv::app

namespace rv::app::wire {

template <>
const RecordSpec<PurchaseFilePreviewArgs>& WireRecord<PurchaseFilePreviewArgs>::layout() {
  static const RecordSpec<PurchaseFilePreviewArgs> s{
      "PurchaseFilePreviewArgs",
      {field<Id>("supplier_id", Presence::Required, &PurchaseFilePreviewArgs::supplier_id),
       field<Text>("path", Presence::Required, &PurchaseFilePreviewArgs::path),
       field<Opt<Text>>("sheet", Presence::Optional, &PurchaseFilePreviewArgs::sheet),
       field<Opt<U32>>("header_line", Presence::Optional, &PurchaseFilePreviewArgs::header_line)}};
  return s;
}

}  // namespace rv::app::wire
