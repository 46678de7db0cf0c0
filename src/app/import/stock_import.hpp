#pragma once
// The stock-list import's commands: the preview of a file, the plan of what importing it
// would do, the commit, the list of past imports and the undo of one. Files are read and
// hashed before the database lock is taken. The plan runs on a read snapshot; the commit plans
// and the undo checks on one too, and take the write lock for their transaction, planning or
// checking again under it only when what they looked at has changed since the snapshot.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "app/import/purchase_file.hpp"
#include "app/import/stock_import_plan.hpp"
#include "app/import/stock_import_settings.hpp"
#include "app/wire/reader.hpp"
#include "storage/identity.hpp"
#include "storage/imports/import_records.hpp"
#include "storage/imports/stock_import_store.hpp"

namespace rv::app {

struct ImportPreviewArgs {
  std::string path;
  std::optional<std::string> sheet;
  std::optional<std::uint32_t> header_line;  // none: detect_header_row's choice
};

struct ImportPreview {
  TablePreview table;
  std::vector<ColumnMap> columns;
  std::optional<std::string> remembered;  // the profile's source label when one was taken
  DateOrder date_order = DateOrder::Dmy;
  bool qty_in_units = false;
  std::optional<domain::BasisPoints> default_gst_bp;
  std::string default_hsn;
  std::optional<storage::ImportRecord> already_imported;
};

// The catalog_write guard is the row's. The file's refusals; "That file has no rows"; "Line {}
// is empty — choose the line with the column names". A stored profile list that does not read
// is taken as no profile. Writes nothing.
AppResult<ImportPreview> import_preview(AppState& app, const Actor& actor,
                                        const ImportPreviewArgs& args);

struct ImportPlanArgs {
  ImportSettings settings;
};
// require_stock_role, load_import_rows, then the plan on a read snapshot. Writes nothing.
AppResult<ImportPlan> import_plan(AppState& app, const Actor& actor, const ImportPlanArgs& args);

struct ImportCommitArgs {
  ImportSettings settings;
  bool leave_out_errors = false;
};
struct ImportOutcome {
  storage::RowId import_id;
  std::uint32_t new_medicines = 0;
  std::uint32_t batches = 0;
  std::int64_t units = 0;
  std::uint32_t left_out = 0;
};
// As import_plan, then "{} line{} need fixing first" while lines have errors and they are not
// to be left out; "Nothing new to import — everything in this file is already here"; then
// commit_stock_import.
AppResult<ImportOutcome> import_commit(AppState& app, const Actor& actor,
                                       const ImportCommitArgs& args);

// The newest 50 live imports, undone ones included.
AppResult<std::vector<storage::ImportRecord>> list_imports(AppState& app, const Actor& actor);

struct UndoImportArgs {
  storage::RowId id;
};
// Run behind require_import_rights with adding stock. Refusals, before any write: "No such
// import"; "This import was already undone"; "Can't undo: stock from this import has been
// sold or adjusted since ({}{}). Correct those medicines by hand instead."; while an open or
// partly received purchase order names a medicine the undo would remove, or an open stock
// count holds one of its batches, a refusal naming them (the undo would leave those documents
// pointing at deleted rows). check_undo_on_snapshot, then write_undo.
AppResult<void> undo_import(AppState& app, const Actor& actor, const UndoImportArgs& args);

// What an undo takes out, once the import has passed every check.
struct UndoInputs {
  std::string file_name;
  storage::UndoImport undo;
};
// The undo's checks and lists as a read snapshot saw them (a refusal among them is kept, not
// answered yet), with the last change that snapshot held.
struct UndoCheck {
  std::int64_t seen_seq = 0;
  AppResult<UndoInputs> inputs;
};
// Reads only, on a read connection: the counter's writes go on meanwhile.
AppResult<UndoCheck> check_undo_on_snapshot(AppState& app, const storage::RowId& id);
// Under the write lock: the checks and lists again when anything they look at changed after
// the snapshot (a sale or a count of its stock, a batch of its medicines, an order, the import
// itself), so that nothing is taken out that moved meanwhile; then the undo's one transaction.
// The lock is held for that alone otherwise.
AppResult<void> write_undo(AppState& app, const Actor& actor, const storage::RowId& id, UndoCheck check);

// The undo's guard: require_import_rights as if adding stock.
AppResult<Actor> require_undo_rights(AppState& app, std::string_view token);

}  // namespace rv::app

namespace rv::app::wire {
// The file's fields (table_preview_answers), columns, remembered (or null), date_order,
// qty_in_units, default_gst_bp (or null), default_hsn, already_imported (or null).
template <> const RecordSpec<ImportPreview>& WireRecord<ImportPreview>::layout();
template <> const RecordSpec<ImportPreviewArgs>& WireRecord<ImportPreviewArgs>::layout();
// settings.
template <> const RecordSpec<ImportPlanArgs>& WireRecord<ImportPlanArgs>::layout();
template <> const RecordSpec<ImportCommitArgs>& WireRecord<ImportCommitArgs>::layout();
template <> const RecordSpec<ImportOutcome>& WireRecord<ImportOutcome>::layout();
template <> const RecordSpec<storage::ImportRecord>& WireRecord<storage::ImportRecord>::layout();
// id.
template <> const RecordSpec<UndoImportArgs>& WireRecord<UndoImportArgs>::layout();
}  // namespace rv::app::wire
