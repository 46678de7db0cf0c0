/*
 * Takes a supplier's invoice file from a first look to purchase lines with their medicines found.
 * The preview shows the sheet and proposes columns, saved ones if they fit. The read then gets the
 * settings back, makes sure the bytes are still those previewed, matches each row and saves the
 * columns for next time. A separate call stores which medicine an item name stands for, and later
 * reads consult that first. What links the calls is kept in the database per supplier. The layouts
 * at the end describe the requests and answers.
 */
#include "app/import/purchase_file.hpp"

#include <algorithm>
#include <map>
#include <set>

#include <fmt/core.h>

#include "app/base/mapped.hpp"
#include "app/base/read_connection.hpp"
#include "app/import/header_columns.hpp"
#include "app/import/import_file.hpp"
#include "app/import/preview_fields.hpp"
#include "app/import/purchase_cells.hpp"
#include "app/import/purchase_rows.hpp"
#include "app/medicines/medicine_wire.hpp"
#include "domain/checks.hpp"
#include "domain/dates.hpp"
#include "domain/try.hpp"
#include "storage/digest.hpp"
#include "storage/encoding.hpp"
#include "storage/medicines/medicine_store.hpp"
#include "storage/meta.hpp"
#include "storage/storage_error.hpp"

namespace rv::app {
namespace {

// A damaged saved record would block every file of the supplier: it is passed over as none
// (the next save writes it anew), and support finds why in the log.
template <typename T>
AppResult<std::optional<T>> readable_or_none(AppState& app, storage::StorageResult<std::optional<T>> loaded,
                                             std::string_view what) {
  if (loaded) return std::move(*loaded);
  // Only a record that can't be decoded is passed over. Any other storage error still ends the
  // request.
  if (loaded.error().kind != storage::StorageErrorKind::Json) {
    return std::unexpected(map_storage_error(loaded.error()));
  }
  app.log_line(fmt::format("import: saved {} unreadable, ignored: {}", what,
                           storage::describe_storage_error(loaded.error())));
  // A success that holds nothing, just like a record never saved, so callers handle both in one
  // way.
  return std::optional<T>{};
}

// The supplier's saved columns, read on a read connection.
AppResult<std::optional<SavedCols>> saved_columns(AppState& app, const storage::RowId& supplier) {
  RV_ASSIGN(auto db, read_db(app));
  return readable_or_none(app, load_column_map(*db, purchase_cols_key(supplier)), "purchase file columns");
}

// Works on the caller's connection, so the read sees the same snapshot as its other queries, and
// the save stays under the lock it already holds. A missing or unreadable record gives an empty
// map.
AppResult<PurchaseMatches> remembered_matches(AppState& app, storage::Db& db, const std::string& key) {
  RV_ASSIGN(auto stored, readable_or_none(app, load_purchase_matches(db, key), "item matches"));
  return std::move(stored).value_or(PurchaseMatches{});
}

// The active medicines indexed the three ways an item row is matched by.
struct MedicineIndex {
  // Used to turn down a remembered match whose medicine is no longer active.
  std::set<storage::RowId> active;
  // Keeps all ids of a name, so that a name shared by several medicines can be told from a unique
  // one.
  std::map<std::string, std::vector<storage::RowId>, std::less<>> by_name;
  std::map<std::pair<std::string, std::string>, storage::RowId> by_name_and_maker;

  explicit MedicineIndex(const std::vector<storage::MedicineIdentity>& medicines) {
    for (const auto& m : medicines) {
      active.insert(m.id);
      by_name[m.name_key].push_back(m.id);
      by_name_and_maker[{m.name_key, m.manufacturer_key}] = m.id;  // a later one replaces
    }
  }
};

// The medicine an item row stands for, if any.
storage::StorageResult<std::optional<storage::RowId>> match_row(storage::Db& db,
                                                                const PurchaseFileRow& row,
                                                                const PurchaseMatches& remembered,
                                                                const MedicineIndex& index) {
  // The order of the steps is the rule: the supplier's remembered match, the barcode, the name
  // with its maker, then the name alone. The first that answers wins, and this key serves all but
  // the barcode.
  const std::string name_key = domain::make_name_key(row.item);
  std::optional<storage::RowId> match;
  if (auto it = remembered.find(name_key);
      it != remembered.end() && index.active.contains(it->second.medicine_id)) {
    match = it->second.medicine_id;
  }
  // Looked up whenever the cell is there, also behind a remembered match.
  if (row.barcode) {
    RV_ASSIGN(auto by_barcode, storage::find_medicine_by_barcode(db, *row.barcode, std::nullopt));
    // The barcode decides only when nothing usable was remembered. It may find nothing itself, and
    // then the names are tried.
    if (!match) match = by_barcode;
  }
  if (!match) {
    // With the maker in the key, two medicines of the same name from different makers can be told
    // apart.
    const auto key = std::make_pair(name_key, domain::make_name_key(row.manufacturer.value_or("")));
    if (auto it = index.by_name_and_maker.find(key); it != index.by_name_and_maker.end()) {
      match = it->second;
    }
  }
  if (!match) {
    // If two medicines share the name, the row stays unmatched rather than getting either of them.
    if (auto it = index.by_name.find(name_key); it != index.by_name.end() && it->second.size() == 1) {
      match = it->second.front();
    }
  }
  return match;
}

}  // namespace

// The preview sends this text out and the read compares it with a fresh one, so both must come
// from the same function.
std::string file_sha256_hex(const std::vector<std::uint8_t>& bytes) {
  return storage::hex_encode(storage::sha256({bytes}));
}

// The result points into the given rows, which must outlive it and must not be moved or resized
// meanwhile.
AppResult<HeaderRow> find_header_row(const std::vector<SheetRow>& rows, std::uint32_t line) {
  for (const SheetRow& row : rows) {
    // Compares the file's line number and not the index, because the two part ways as soon as a
    // line has no row. A number that no row carries is refused below.
    if (row.line == line) return HeaderRow{&row, collect_column_labels(rows, row.cells)};
  }
  return std::unexpected(validation_error(
      fmt::format("Line {} is empty — choose the line with the column names", line)));
}

AppResult<TablePreview> preview_table_file(std::string_view path,
                                           const std::optional<std::string>& sheet,
                                           std::optional<std::uint32_t> header_line) {
  // The hash and the rows both come from these bytes, so they can't describe two different states
  // of the file.
  RV_ASSIGN(const auto bytes, open_import_file(path));
  TablePreview preview;
  preview.file_name = file_name_of(path);
  preview.file_sha256 = file_sha256_hex(bytes);
  RV_ASSIGN(SheetTable table, read_table_file(path, bytes, sheet));
  // Has to come before the title row is chosen: detect_header_row needs at least one row, and it
  // runs even when the caller names a line, since value_or's argument is evaluated first.
  if (table.rows.empty()) return std::unexpected(validation_error("That file has no rows"));
  preview.sheets = std::move(table.sheets);
  preview.sheet = std::move(table.sheet);
  preview.header_line = header_line.value_or(detect_header_row(table.rows));
  RV_ASSIGN(HeaderRow header, find_header_row(table.rows, preview.header_line));
  preview.headers = std::move(header.labels);
  for (const SheetRow& row : table.rows) {
    if (row.line <= preview.header_line) continue;
    // The sample stops at its limit, but the loop goes on so that the count covers the whole file.
    if (preview.sample.size() < kPreviewSampleRows) preview.sample.push_back(row);
    ++preview.data_rows;
  }
  return preview;
}

AppResult<PurchaseFilePreview> purchase_file_preview(AppState& app, const Actor&,
                                                     const PurchaseFilePreviewArgs& args) {
  PurchaseFilePreview preview;
  // The file is read and parsed before a connection is asked for, so none is held during that
  // work.
  RV_ASSIGN(preview.table, preview_table_file(args.path, args.sheet, args.header_line));
  const std::string signature = make_header_signature(preview.table.headers);

  RV_ASSIGN(auto saved, saved_columns(app, args.supplier_id));
  // The signature of this file's titles decides whether the saved columns apply. If they don't,
  // the guess below takes over.
  if (auto fits = match_saved_columns(std::move(saved), signature)) {
    preview.columns = std::move(fits->columns);
    preview.date_order = fits->date_order;
    preview.remembered = true;
    // Returns before the rule for "Rate", so nothing is added to columns the supplier's record
    // already settles.
    return preview;
  }
  // A guess covers only the columns; the date order keeps its default.
  preview.columns = guess_column_map(preview.table.headers);
  // A bill's plain "Rate" column is what the shop pays; the synonyms leave it unnamed because
  // a stock list's "Rate" may be any price.
  const bool has_cost = std::any_of(preview.columns.begin(), preview.columns.end(),
                                    [](const ColumnMap& map) { return map.field == ColumnField::Cost; });
  // Without this test a bill with both "P.Rate" and "Rate" would get two cost columns.
  if (!has_cost) {
    for (std::size_t i = 0; i < preview.table.headers.size(); ++i) {
      // Compared in folded form, so "RATE" and "Rate." count too. The leftmost one is taken.
      if (normalize_header_text(preview.table.headers[i]) == "rate") {
        // Appended at the end, so the list may no longer be in column order: Rate in column 4 can
        // follow an expiry in column 6.
        preview.columns.push_back({ColumnField::Cost, static_cast<std::uint32_t>(i)});
        break;
      }
    }
  }
  return preview;
}

AppResult<PurchaseFileResult> purchase_file_read(AppState& app, const Actor&,
                                                 const PurchaseFileReadArgs& args) {
  const PurchaseFileSettings& s = args.settings;
  // Taken once, so all medicines are fetched for the same day even if the read runs past midnight.
  const std::string today = domain::today_text();
  // Checked first, so an unusable choice of columns fails before the file is opened.
  RV_TRY(check_purchase_columns(s.columns));
  RV_ASSIGN(const auto bytes, open_import_file(s.path));
  // The title line and the columns were chosen for the previewed content. In a changed file they
  // could point at other rows and cells.
  if (file_sha256_hex(bytes) != s.file_sha256) {
    return std::unexpected(validation_error("The file changed after it was opened. Open it again."));
  }
  // Parses the bytes just compared instead of opening the file again, so no change can slip in
  // between.
  RV_ASSIGN(const SheetTable table, read_table_file(s.path, bytes, s.sheet));

  // The matching reads one snapshot of the medicines and the map on a read connection: a
  // supplier's long file never holds the write lock, which only the column map's save takes.
  RV_ASSIGN(auto db, read_db(app));
  RV_ASSIGN(const PurchaseMatches remembered, remembered_matches(app, *db, purchase_alias_key(s.supplier_id)));
  RV_ASSIGN(const std::vector<storage::MedicineIdentity> medicines,
            read_or_map(storage::list_medicine_identities(*db)));
  // Built once for the file, so a row costs a few map lookups, with a query only for its barcode.
  const MedicineIndex index(medicines);
  RV_ASSIGN(PurchaseFileRows rows,
            read_purchase_rows(table.rows, s.header_line, s.columns, s.date_order));

  PurchaseFileResult result;
  result.skipped = rows.skipped;
  std::map<storage::RowId, storage::Medicine> fetched;  // each medicine read once
  for (PurchaseFileRow& row : rows.lines) {
    // Comes before the moves below, because the match reads the item name that is then moved out
    // of the row. A storage error ends the whole read, whereas a bad cell only adds to its line's
    // problems.
    RV_ASSIGN(const std::optional<storage::RowId> match, read_or_map(match_row(*db, row, remembered, index)));
    PurchaseFileLine line;
    if (match) {
      // A medicine that appears on many rows is queried once and then taken from the map.
      auto medicine = fetched.find(*match);
      if (medicine == fetched.end()) {
        RV_ASSIGN(storage::Medicine read, read_or_map(storage::get_medicine(*db, *match, today)));
        medicine = fetched.emplace(*match, std::move(read)).first;
      }
      // Copied and not moved, as later rows may need the same entry.
      line.medicine = medicine->second;
    }
    line.line = row.line;
    line.item = std::move(row.item);
    line.batch_no = std::move(row.batch_no);
    line.expiry = std::move(row.expiry);
    line.mrp = row.mrp;
    line.qty = row.qty;
    line.free = row.free;
    line.rate = row.rate;
    line.discount_bp = row.discount_bp;
    line.gst_bp = row.gst_bp;
    line.problems = std::move(row.problems);
    result.lines.push_back(std::move(line));
  }

  // The next file with the same header is mapped by itself.
  std::vector<std::string> labels;
  // Rebuilds the labels just as the preview does, from all rows and the title line. Labels made in
  // another way would give a signature that the next preview doesn't recognise.
  for (const SheetRow& row : table.rows) {
    if (row.line == s.header_line) {
      labels = collect_column_labels(table.rows, row.cells);
      break;
    }
  }
  // Gives the read connection back before waiting for the write lock, so the request doesn't hold
  // both at once.
  end_read(std::move(db));
  RV_ASSIGN(DbGuard writer, lock_db(app));
  // Saved last, so a file that fails on some row leaves the supplier's columns as they were. If
  // the save itself fails, the call returns that error and not the lines.
  RV_TRY(read_or_map(save_column_map(*writer, purchase_cols_key(s.supplier_id),
                                     SavedCols{make_header_signature(labels), s.columns, s.date_order})));
  return result;
}

AppResult<void> remember_purchase_matches(AppState& app, const Actor&,
                                          const RememberMatchesArgs& args) {
  // Refused before the lock is taken, so an oversized request doesn't hold up other writers.
  if (args.matches.size() > kMaxMatchesPerRequest) {
    return std::unexpected(validation_error("Too many matches at once"));
  }
  // Loading, merging and storing share one lock. Otherwise two requests could start from the same
  // old map, and the later save would drop the matches of the earlier one.
  RV_ASSIGN(auto db, lock_db(app));
  const std::string key = purchase_alias_key(args.supplier_id);
  RV_ASSIGN(PurchaseMatches matches, remembered_matches(app, *db, key));
  RV_TRY(merge_purchase_matches(matches, args.matches, domain::now_ms(),
                                [&](const storage::RowId& id) -> AppResult<void> {
                                  // Only tests that the id can be read: the medicine itself is
                                  // dropped, and an error is handed back to the merge.
                                  RV_TRY(read_or_map(storage::get_medicine(*db, id, "")));
                                  return {};
                                }));
  // The whole map is written back as one value, so an unreadable record, loaded above as empty, is
  // replaced here.
  return read_or_map(storage::meta_set(*db, key, purchase_matches_json(matches)));
}

}  // namespace rv::app

namespace rv::app::wire {

// The file's fields stand beside these three at the top level and not in an object of their own.
// The layout is static: it is built at the first call and shared afterwards.
template <>
const RecordSpec<PurchaseFilePreview>& WireRecord<PurchaseFilePreview>::layout() {
  using P = PurchaseFilePreview;
  static const RecordSpec<P> s{"PurchaseFilePreview",
                               table_preview_answers<P>({answer("columns", &P::columns),
                                                         answer("date_order", &P::date_order),
                                                         answer("remembered", &P::remembered)})};
  return s;
}

// The last two may be left out on a first look; without header_line the preview finds the title
// row itself.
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

// Unlike in the preview's request, the hash and the title line are required, because the read must
// repeat what was shown and not detect it again.
template <>
const RecordSpec<PurchaseFileSettings>& WireRecord<PurchaseFileSettings>::layout() {
  static const RecordSpec<PurchaseFileSettings> s{
      "PurchaseFileSettings",
      {field<Id>("supplier_id", Presence::Required, &PurchaseFileSettings::supplier_id),
       field<Text>("path", Presence::Required, &PurchaseFileSettings::path),
       field<Text>("file_sha256", Presence::Required, &PurchaseFileSettings::file_sha256),
       field<Opt<Text>>("sheet", Presence::Optional, &PurchaseFileSettings::sheet),
       field<U32>("header_line", Presence::Required, &PurchaseFileSettings::header_line),
       field<ListOf<Rec<ColumnMap>>>("columns", Presence::Required, &PurchaseFileSettings::columns),
       field<Enum<DateOrder>>("date_order", Presence::Required, &PurchaseFileSettings::date_order)}};
  return s;
}

template <>
const RecordSpec<PurchaseFileReadArgs>& WireRecord<PurchaseFileReadArgs>::layout() {
  static const RecordSpec<PurchaseFileReadArgs> s{
      "PurchaseFileReadArgs",
      {field<Rec<PurchaseFileSettings>>("settings", Presence::Required,
                                        &PurchaseFileReadArgs::settings)}};
  return s;
}

// The optional fields are those that can be left without a value, such as a medicine no step
// matched or an amount whose cell was refused. Money goes out in paise, and discount and GST in
// basis points.
template <>
const RecordSpec<PurchaseFileLine>& WireRecord<PurchaseFileLine>::layout() {
  static const RecordSpec<PurchaseFileLine> s{
      "PurchaseFileLine",
      {field<U32>("line", Presence::Required, &PurchaseFileLine::line),
       field<Text>("item", Presence::Required, &PurchaseFileLine::item),
       field<Opt<Rec<storage::Medicine>>>("medicine", Presence::Optional, &PurchaseFileLine::medicine),
       field<Text>("batch_no", Presence::Required, &PurchaseFileLine::batch_no),
       field<Opt<Text>>("expiry", Presence::Optional, &PurchaseFileLine::expiry),
       field<Opt<I64>>("mrp", Presence::Optional, &PurchaseFileLine::mrp),
       field<Opt<I64>>("qty", Presence::Optional, &PurchaseFileLine::qty),
       field<Opt<I64>>("free", Presence::Optional, &PurchaseFileLine::free),
       field<Opt<I64>>("rate", Presence::Optional, &PurchaseFileLine::rate),
       field<Opt<U32>>("discount_bp", Presence::Optional, &PurchaseFileLine::discount_bp),
       field<Opt<U32>>("gst_bp", Presence::Optional, &PurchaseFileLine::gst_bp),
       field<ListOf<Text>>("problems", Presence::Required, &PurchaseFileLine::problems)}};
  return s;
}

// The lines keep the order in which the row reader gave them.
template <>
const RecordSpec<PurchaseFileResult>& WireRecord<PurchaseFileResult>::layout() {
  static const RecordSpec<PurchaseFileResult> s{
      "PurchaseFileResult",
      {field<ListOf<Rec<PurchaseFileLine>>>("lines", Presence::Required, &PurchaseFileResult::lines),
       field<U32>("skipped", Presence::Required, &PurchaseFileResult::skipped)}};
  return s;
}

// The layout sets no limit on the number of matches; remember_purchase_matches checks that itself.
template <>
const RecordSpec<RememberMatchesArgs>& WireRecord<RememberMatchesArgs>::layout() {
  static const RecordSpec<RememberMatchesArgs> s{
      "RememberMatchesArgs",
      {field<Id>("supplier_id", Presence::Required, &RememberMatchesArgs::supplier_id),
       field<ListOf<Rec<PurchaseMatch>>>("matches", Presence::Required, &RememberMatchesArgs::matches)}};
  return s;
}

}  // namespace rv::app::wire
