/*
 * Turns a stock file into a preview, a plan and then stored stock, lists past imports and takes
 * one out again. A preview joins the parsed table with column choices, taken from the saved
 * profile whose header signature matches or else guessed from the headers. Plan and commit each
 * load the file afresh from the settings, so a commit never relies on a plan the caller was shown.
 * Commit and undo share one pattern: note the change sequence on a reader, do the work there, take
 * the write lock, and repeat the work on the locked connection if something relevant changed. The
 * wire layouts at the end name the JSON keys of these commands.
 */
#include "app/import/stock_import.hpp"

#include <fmt/core.h>
#include <fmt/format.h>

#include "app/base/mapped.hpp"
#include "app/base/read_connection.hpp"
#include "app/base/transaction.hpp"
#include "app/import/cell_parsers.hpp"
#include "app/import/column_memory.hpp"
#include "app/import/header_columns.hpp"
#include "app/import/import_file.hpp"
#include "app/import/preview_fields.hpp"
#include "app/import/purchase_cells.hpp"
#include "app/import/purchase_file.hpp"
#include "app/import/stock_import_commit.hpp"
#include "domain/dates.hpp"
#include "domain/text_field.hpp"
#include "domain/try.hpp"
#include "domain/unicode.hpp"
#include "storage/imports/stock_import_store.hpp"

namespace rv::app {
namespace {

constexpr std::int64_t kListedImports = 50;
// The undo's queries ask for one name more than this, which is enough to know that others exist
// without listing them all.
constexpr std::size_t kNamedInRefusal = 5;
// Counted in code points, not bytes: sixty characters of three bytes each are kept whole, as 180
// bytes.
constexpr std::size_t kMaxSourceChars = 60;

// A damaged saved-profile list is passed over (and replaced on the next commit); support
// finds why in the log.
void log_unreadable_profiles(AppState& app, const std::optional<std::string>& unreadable) {
  // Set only when a stored value failed to read as a profile list, so an empty store leaves no
  // line in the log.
  if (unreadable) app.log_line(fmt::format("import: saved import profiles unreadable, ignored: {}", *unreadable));
}

// White space runs made one space, the ends trimmed, at most 60 characters.
std::string clean_source(std::string_view source) {
  // SIZE_MAX keeps an over-long source from being refused for its length; it is cut below instead.
  // Should the cleaning still refuse it, the source becomes empty, and a later preview shows it as
  // "a previous import".
  std::string spaced = domain::clean_text_field(source, SIZE_MAX, "Source").value_or("");
  std::size_t pos = 0;
  // Stepping by whole code points keeps the cut from landing inside a multi-byte character, which
  // would leave invalid UTF-8 to be stored.
  for (std::size_t chars = 0; pos < spaced.size() && chars < kMaxSourceChars; ++chars) {
    pos += domain::decode_utf8_at(spaced, pos).size;
  }
  spaced.resize(pos);
  // The cut can fall right after a space, as with 59 letters, a space and another word, so the end
  // is trimmed once more.
  return std::string(domain::trim_unicode(spaced));
}

// "{first five}{, …}" of up to six names.
std::string named_list(const std::vector<std::string>& names) {
  // fmt::join keeps only iterators into the copied names, so the join and the formatting have to
  // stay in one expression, while that temporary is still alive.
  return fmt::format("{}{}", fmt::join(storage::copy_first_names(names, kNamedInRefusal), ", "),
                     names.size() > kNamedInRefusal ? ", …" : "");
}

domain::Date business_today() { return domain::ist_date_from_ms(domain::now_ms()); }

}  // namespace

// The file is parsed before a connection is opened. The rest is filled from one of two sources as
// a whole: a profile's settings are not mixed with guesses.
AppResult<ImportPreview> import_preview(AppState& app, const Actor&, const ImportPreviewArgs& args) {
  ImportPreview preview;
  RV_ASSIGN(preview.table, preview_table_file(args.path, args.sheet, args.header_line));
  // The commit saves its profile under a signature made by this same function. The two must go on
  // agreeing, or remembered choices would no longer be found.
  const std::string signature = make_header_signature(preview.table.headers);

  std::optional<Profile> profile;
  {
    // The block ends this connection's life before the next read_db, so the preview holds one
    // reader at a time.
    RV_ASSIGN(auto db, read_db(app));
    std::optional<std::string> unreadable;
    RV_ASSIGN(auto profiles, read_or_map(load_import_profiles_or_none(*db, unreadable)));
    log_unreadable_profiles(app, unreadable);
    for (Profile& p : profiles) {
      // Saving keeps one profile per signature, so the first match is the one wanted. It can be
      // moved out because the loaded list is dropped right after.
      if (p.signature == signature) {
        profile = std::move(p);
        break;
      }
    }
  }
  {
    RV_ASSIGN(auto db, read_db(app));
    // Looked up by the hash of the contents, so a renamed copy of the same file is still
    // recognised. The preview only reports the match and doesn't refuse the file.
    RV_ASSIGN(preview.already_imported,
              read_or_map(storage::find_import_by_sha256(*db, preview.table.file_sha256)));
  }
  if (profile) {
    preview.columns = std::move(profile->columns);
    preview.remembered = profile_source_label(profile->source);
    preview.date_order = profile->date_order;
    preview.qty_in_units = profile->qty_in_units;
    preview.default_gst_bp = profile->default_gst_bp;
    preview.default_hsn = std::move(profile->default_hsn);
  } else {
    // date_order, qty_in_units and default_gst_bp keep the struct's defaults here: Dmy, quantities
    // counted in packs, and no fallback rate.
    preview.columns = guess_column_map(preview.table.headers);
    preview.default_hsn = default_import_hsn();
  }
  return preview;
}

AppResult<ImportPlan> import_plan(AppState& app, const Actor& actor, const ImportPlanArgs& args) {
  // The role comes first, so an actor who may not do this is refused before any file is opened.
  RV_TRY(require_stock_role(actor, args.settings.add_stock));
  RV_ASSIGN(const ImportRows loaded, load_import_rows(args.settings));
  const domain::Date today = business_today();
  RV_ASSIGN(auto db, read_db(app));
  return plan_stock_import(*db, loaded.table.rows, args.settings, today, actor_sees_costs(actor));
}

AppResult<ImportOutcome> import_commit(AppState& app, const Actor& actor,
                                       const ImportCommitArgs& args) {
  const ImportSettings& settings = args.settings;
  RV_TRY(require_stock_role(actor, settings.add_stock));
  RV_ASSIGN(const ImportRows loaded, load_import_rows(settings));
  // Taken once, so that a second planning pass under the lock judges expiry by the same day as the
  // first, even across midnight.
  const domain::Date today = business_today();
  const std::string file_name = file_name_of(settings.path);
  const std::string source = clean_source(settings.source);
  const bool sees_costs = actor_sees_costs(actor);
  // Planned on a read snapshot, so that the counter's writes go on meanwhile; the write lock
  // is taken only for the transaction. Should the medicines or batches have changed since that
  // snapshot, the plan is made again under the lock.
  std::int64_t planned_at_seq = 0;
  ImportPlan plan;
  {
    // The block lets the reader go before lock_db is called, so the commit doesn't sit on a
    // snapshot while it waits for the writer's turn.
    RV_ASSIGN(auto reader, read_db(app));
    // Read before the plan and on the same connection. Were it read afterwards, a change made in
    // between could pass for one the plan had already seen.
    RV_ASSIGN(planned_at_seq, read_or_map(storage::last_change_seq(*reader)));
    RV_ASSIGN(plan, plan_stock_import(*reader, loaded.table.rows, settings, today, sees_costs));
  }
  RV_ASSIGN(auto db, lock_db(app));
  // Asked under the lock, which is then held through the transaction, so no other writer can get
  // in between this answer and the write.
  RV_ASSIGN(const bool changed, read_or_map(storage::stock_identities_changed_since(*db, planned_at_seq)));
  if (changed) {
    // The plan is replaced whole. Its batches point to its medicines by index, so parts of the two
    // plans must not be combined.
    RV_ASSIGN(plan, plan_stock_import(*db, loaded.table.rows, settings, today, sees_costs));
  }
  // Tested on the final plan, since planning again can change the count. A line stops at its first
  // error, so the number of errors is also the number of lines.
  if (plan.errors > 0 && !args.leave_out_errors) {
    return std::unexpected(validation_error(
        fmt::format("{} line{} need fixing first", plan.errors, plan.errors == 1 ? "" : "s")));
  }
  // Medicines the shop already has do not count as something to import. A file whose lines all
  // name known medicines, with zero quantities or batches already stored, ends here although
  // planned_medicines is not empty.
  if (plan.new_medicines == 0 && plan.planned_batches.empty()) {
    return std::unexpected(
        validation_error("Nothing new to import — everything in this file is already here"));
  }
  std::optional<std::string> unreadable;
  RV_ASSIGN(const ImportCommitResult done,
            commit_stock_import(*db, actor, file_name, loaded.file_sha256, source, settings,
                                loaded.table.rows, plan, unreadable));
  // Reached only after the transaction succeeded, when the unreadable list really has been
  // replaced.
  log_unreadable_profiles(app, unreadable);
  // Filled by position, and the two structs differ in order: units is the second member of
  // ImportCommitResult but the fourth of ImportOutcome.
  return ImportOutcome{done.import_id, done.new_medicines, done.batches, done.units, done.left_out};
}

AppResult<std::vector<storage::ImportRecord>> list_imports(AppState& app, const Actor&) {
  RV_ASSIGN(auto db, read_db(app));
  return read_or_map(storage::list_imports(*db, kListedImports));
}

AppResult<Actor> require_undo_rights(AppState& app, std::string_view token) {
  return require_import_rights(app, token, true);
}

namespace {

// The undo's refusals, in order, then its lists.
AppResult<UndoInputs> check_undo(storage::Db& db, const storage::RowId& id) {
  // Works on whichever connection it is given: the snapshot first, and the locked one when
  // write_undo has to look again.
  RV_ASSIGN(const auto import, read_or_map(storage::get_import(db, id)));
  if (!import) return std::unexpected(validation_error("No such import"));
  if (import->undone_at) return std::unexpected(validation_error("This import was already undone"));
  // With eight medicines moved, six names are asked for; the message shows five of them and the
  // sixth only brings the ", …".
  RV_ASSIGN(const auto moved, read_or_map(storage::moved_import_medicine_names(db, id, kNamedInRefusal + 1)));
  if (!moved.empty()) {
    return std::unexpected(validation_error(fmt::format(
        "Can't undo: stock from this import has been sold or adjusted since ({}). Correct those "
        "medicines by hand instead.",
        named_list(moved))));
  }
  // Open orders and counts would be left naming deleted rows, which they could then never
  // receive or post.
  RV_ASSIGN(const auto ordered,
            read_or_map(storage::ordered_import_medicine_names(db, id, kNamedInRefusal + 1)));
  if (!ordered.empty()) {
    return std::unexpected(validation_error(fmt::format(
        "Can't undo: open purchase orders still name medicines from this import ({}). Receive or "
        "close those orders first.",
        named_list(ordered))));
  }
  RV_ASSIGN(const auto counted, read_or_map(storage::counted_import_batch_names(db, id, kNamedInRefusal + 1)));
  if (!counted.empty()) {
    return std::unexpected(validation_error(fmt::format(
        "Can't undo: an open stock count holds batches from this import ({}). Post or cancel that "
        "count first.",
        named_list(counted))));
  }
  // The lists of what to remove are read after the last refusal, so an undo that is turned down
  // doesn't pay for them.
  UndoInputs inputs{import->file_name, {{}, id, {}}};
  RV_ASSIGN(inputs.undo.batches, read_or_map(storage::list_import_batches(db, id)));
  RV_ASSIGN(inputs.undo.medicines, read_or_map(storage::list_import_medicines_without_batches(db, id)));
  return inputs;
}

}  // namespace

AppResult<UndoCheck> check_undo_on_snapshot(AppState& app, const storage::RowId& id) {
  RV_ASSIGN(auto reader, read_db(app));
  UndoCheck check;
  // Read ahead of the checks, so whatever changes after this number makes write_undo check again.
  RV_ASSIGN(check.seen_seq, read_or_map(storage::last_change_seq(*reader)));
  // Stored without RV_ASSIGN on purpose of order: a refusal may be out of date by the time the
  // lock is held. If the open count that caused it is cancelled meanwhile, the second check can
  // let the undo through.
  check.inputs = check_undo(*reader, id);
  return check;
}

AppResult<void> write_undo(AppState& app, const Actor& actor, const storage::RowId& id, UndoCheck check) {
  RV_ASSIGN(auto db, lock_db(app));
  RV_ASSIGN(const bool changed, read_or_map(storage::import_undo_changed_since(*db, id, check.seen_seq)));
  // Replaces a pass as well as a refusal: a sale made since the snapshot can turn a pass into a
  // refusal.
  if (changed) check.inputs = check_undo(*db, id);
  // The kept refusal is answered only here, once it is known to match the present data.
  if (!check.inputs) return std::unexpected(std::move(check.inputs).error());
  const UndoInputs& inputs = *check.inputs;
  const nlohmann::json detail = {{"file_name", inputs.file_name},
                                 {"batches", inputs.undo.batches.size()},
                                 {"medicines_removed", inputs.undo.medicines.size()}};
  // The audit note and the removal go through one in_transaction call, so they are stored or
  // rolled back together. The lambda borrows inputs, which outlives the call.
  return in_transaction(
      *db, AuditNote{actor.user_id, "stock.import_undone", storage::AuditEntity{"imports", id}, detail},
      [&](storage::Db& tx) { return storage::undo_stock_import(tx, actor.identity, inputs.undo, domain::now_ms()); });
}

AppResult<void> undo_import(AppState& app, const Actor& actor, const UndoImportArgs& args) {
  // The reader lives inside check_undo_on_snapshot and is gone before write_undo asks for the
  // lock.
  RV_ASSIGN(UndoCheck check, check_undo_on_snapshot(app, args.id));
  return write_undo(app, actor, args.id, std::move(check));
}

}  // namespace rv::app

namespace rv::app::wire {

template <>
const RecordSpec<ImportPreview>& WireRecord<ImportPreview>::layout() {
  using P = ImportPreview;
  // Built on the first call and kept from then on; C++ runs the initialiser once even if several
  // threads arrive together. The quoted keys are what the other side sees, so a C++ member can be
  // renamed freely but its key cannot.
  static const RecordSpec<P> s{
      "ImportPreview",
      table_preview_answers<P>({answer("columns", &P::columns), answer("remembered", &P::remembered),
                                answer("date_order", &P::date_order), answer("qty_in_units", &P::qty_in_units),
                                answer("default_gst_bp", &P::default_gst_bp),
                                answer("default_hsn", &P::default_hsn),
                                answer("already_imported", &P::already_imported)})};
  return s;
}

template <>
const RecordSpec<ImportPreviewArgs>& WireRecord<ImportPreviewArgs>::layout() {
  // The caller may leave out sheet and header_line, which reach preview_table_file as empty
  // optionals.
  static const RecordSpec<ImportPreviewArgs> s{
      "ImportPreviewArgs",
      {field<Text>("path", Presence::Required, &ImportPreviewArgs::path),
       field<Opt<Text>>("sheet", Presence::Optional, &ImportPreviewArgs::sheet),
       field<Opt<U32>>("header_line", Presence::Optional, &ImportPreviewArgs::header_line)}};
  return s;
}

template <>
const RecordSpec<ImportPlanArgs>& WireRecord<ImportPlanArgs>::layout() {
  static const RecordSpec<ImportPlanArgs> s{
      "ImportPlanArgs",
      {field<Rec<ImportSettings>>("settings", Presence::Required, &ImportPlanArgs::settings)}};
  return s;
}

template <>
const RecordSpec<ImportCommitArgs>& WireRecord<ImportCommitArgs>::layout() {
  // leave_out_errors is required although the struct has a default, so a caller must say outright
  // whether faulty lines may be dropped.
  static const RecordSpec<ImportCommitArgs> s{
      "ImportCommitArgs",
      {field<Rec<ImportSettings>>("settings", Presence::Required, &ImportCommitArgs::settings),
       field<Flag>("leave_out_errors", Presence::Required, &ImportCommitArgs::leave_out_errors)}};
  return s;
}

template <>
const RecordSpec<ImportOutcome>& WireRecord<ImportOutcome>::layout() {
  static const RecordSpec<ImportOutcome> s{
      "ImportOutcome",
      {field<Id>("import_id", Presence::Required, &ImportOutcome::import_id),
       field<U32>("new_medicines", Presence::Required, &ImportOutcome::new_medicines),
       field<U32>("batches", Presence::Required, &ImportOutcome::batches),
       field<I64>("units", Presence::Required, &ImportOutcome::units),
       field<U32>("left_out", Presence::Required, &ImportOutcome::left_out)}};
  return s;
}

template <>
const RecordSpec<storage::ImportRecord>& WireRecord<storage::ImportRecord>::layout() {
  using R = storage::ImportRecord;
  // undone_at is empty for an import still in effect; it is the same value check_undo tests before
  // allowing an undo.
  static const RecordSpec<R> s{
      "ImportRecord",
      {field<Id>("id", Presence::Required, &R::id),
       field<I64>("at", Presence::Required, &R::at),
       field<Opt<Text>>("by_name", Presence::Optional, &R::by_name),
       field<Text>("file_name", Presence::Required, &R::file_name),
       field<Text>("source", Presence::Required, &R::source),
       field<I64>("rows", Presence::Required, &R::rows),
       field<I64>("new_medicines", Presence::Required, &R::new_medicines),
       field<I64>("batches", Presence::Required, &R::batches),
       field<I64>("units", Presence::Required, &R::units),
       field<Opt<I64>>("undone_at", Presence::Optional, &R::undone_at)}};
  return s;
}

template <>
const RecordSpec<UndoImportArgs>& WireRecord<UndoImportArgs>::layout() {
  // The id is all a caller sends; what gets removed is worked out from the database.
  static const RecordSpec<UndoImportArgs> s{
      "UndoImportArgs", {field<Id>("id", Presence::Required, &UndoImportArgs::id)}};
  return s;
}

}  // namespace rv::app::wire
