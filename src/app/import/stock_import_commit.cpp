/*
 * Writes a finished plan to the database and keeps the remembered column choices as one JSON text
 * in the meta store. The commit copies the plan into storage's row types before its transaction
 * begins, then writes the import and the updated profile list inside it. The profile list is read,
 * changed and written as a whole, so both halves have to happen under the same lock. Text that
 * doesn't read as profiles is forgiven by load_import_profiles_or_none, while a failing database
 * still comes back as an error.
 */
#include "app/import/stock_import_commit.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "app/import/header_columns.hpp"
#include "domain/dates.hpp"
#include "domain/try.hpp"
#include "storage/imports/stock_import_store.hpp"
#include "storage/meta.hpp"

namespace rv::app {

storage::StorageResult<std::optional<std::vector<Profile>>> load_import_profiles(storage::Db& db) {
  RV_ASSIGN(const auto stored, storage::meta_get(db, kImportProfilesKey));
  if (!stored) return std::optional<std::vector<Profile>>{};
  // The false turns off the parser's exceptions; malformed text gives a discarded value instead,
  // which the next line tests.
  const auto json = nlohmann::json::parse(*stored, nullptr, false);
  if (json.is_discarded()) return std::unexpected(storage::JsonError{"expected a JSON value"});
  // Text can be valid JSON and still not be a list of profiles. That gets the same Json error
  // kind, so callers treat both cases alike.
  auto profiles = wire::read<wire::ListOf<wire::Rec<Profile>>>(json);
  if (!profiles) return std::unexpected(storage::JsonError{std::move(profiles).error()});
  return std::optional<std::vector<Profile>>(std::move(*profiles));
}

storage::StorageResult<void> save_import_profiles(storage::Db& db,
                                                  const std::vector<Profile>& profiles) {
  std::string text;
  wire::ListOf<wire::Rec<Profile>>::write(text, profiles);
  return storage::meta_set(db, kImportProfilesKey, text);
}

storage::StorageResult<std::vector<Profile>> load_import_profiles_or_none(
    storage::Db& db, std::optional<std::string>& unreadable) {
  auto profiles = load_import_profiles(db);
  // Nothing stored and a stored empty list both come out as an empty list.
  if (profiles) return std::move(*profiles).value_or(std::vector<Profile>{});
  // Only unreadable text is forgiven. If a failed read also counted as an empty list, the next
  // save would overwrite good profiles with a single new one.
  if (profiles.error().kind != storage::StorageErrorKind::Json) {
    return std::unexpected(std::move(profiles).error());
  }
  unreadable = storage::describe_storage_error(profiles.error());
  return std::vector<Profile>{};
}

std::string profile_source_label(std::string_view source) {
  return source.empty() ? "a previous import" : std::string(source);
}

std::string default_import_hsn() { return "3004"; }

AppResult<ImportCommitResult> commit_stock_import(storage::Db& db, const Actor& actor,
                                                  std::string_view file_name,
                                                  std::string_view file_sha256,
                                                  std::string_view source,
                                                  const ImportSettings& settings,
                                                  const std::vector<SheetRow>& rows,
                                                  const ImportPlan& plan,
                                                  std::optional<std::string>& unreadable) {
  // Made before the transaction, because both the audit entry and the imports row carry it.
  const storage::RowId import_id = storage::new_row_id();
  const std::uint32_t batches = static_cast<std::uint32_t>(plan.planned_batches.size());
  const nlohmann::json detail = {{"file_name", file_name},     {"source", source},
                                 {"rows", plan.data_rows},      {"new_medicines", plan.new_medicines},
                                 {"batches", batches},          {"units", plan.units},
                                 {"left_out", plan.left_out}};
  const auto& identity = actor.identity;
  std::vector<storage::ImportedMedicine> medicines;
  medicines.reserve(plan.planned_medicines.size());
  // Existing medicines are copied too, in the plan's order: each batch names its medicine by index
  // into this list, so leaving one out would shift later batches onto the wrong medicine.
  for (const PlannedMedicine& medicine : plan.planned_medicines) {
    // A medicine the shop already has goes over with its id and blank fields, so the file's rack,
    // rate or barcode for it never reaches storage.
    medicines.push_back({medicine.medicine_id,
                         medicine.medicine_id ? storage::MedicineFields{} : medicine.fields});
  }
  std::vector<storage::ImportedBatch> planned_batches;
  planned_batches.reserve(plan.planned_batches.size());
  for (const PlannedBatch& batch : plan.planned_batches) {
    planned_batches.push_back({batch.medicine,
                               {batch.batch_no, domain::format_date(batch.expiry), std::nullopt,
                                batch.mrp_paise, batch.sale_paise, batch.cost_paise},
                               batch.units});
  }
  RV_TRY(in_transaction(
      db, AuditNote{actor.user_id, "stock.import", storage::AuditEntity{"imports", import_id}, detail},
      [&](storage::Db& tx) -> storage::StorageResult<void> {
        // A failure here or in the profile steps below leaves the lambda as an error, which undoes
        // the stock as well as the profile.
        RV_TRY(storage::write_stock_import(
            tx, identity, import_id,
            {std::string(file_name), std::string(file_sha256), std::string(source), plan.data_rows,
             plan.new_medicines, batches, plan.units},
            medicines, planned_batches));

        std::vector<std::string> labels;
        // Found by its line number, since a row's position in the list need not equal its line in
        // the sheet. If no row has that number, an empty span stands in for the header.
        const auto header = std::ranges::find_if(
            rows, [&](const SheetRow& row) { return row.line == settings.header_line; });
        // These labels must come out the same as the headers the preview showed, or the profile
        // would be saved under a signature that no preview looks for.
        labels = collect_column_labels(rows, header != rows.end() ? std::span(header->cells)
                                                                  : std::span<const std::string>{});
        const std::string signature = make_header_signature(labels);
        RV_ASSIGN(std::vector<Profile> profiles, load_import_profiles_or_none(tx, unreadable));
        // Removing the old entry before inserting keeps one profile per layout and moves a layout
        // used again to the front.
        std::erase_if(profiles, [&](const Profile& p) { return p.signature == signature; });
        profiles.insert(profiles.begin(),
                        Profile{signature, std::string(source), settings.columns,
                                settings.date_order, settings.qty_in_units,
                                settings.default_gst_bp, settings.default_hsn, domain::now_ms()});
        // With 20 stored, importing a known layout gives 19 + 1 and drops nothing; a new layout
        // makes 21, and the last one, the longest unused, goes.
        if (profiles.size() > kMaxImportProfiles) profiles.resize(kMaxImportProfiles);
        return save_import_profiles(tx, profiles);
      }));
  // Filled by position, with units ahead of the two counts.
  return ImportCommitResult{import_id, plan.units, plan.new_medicines, batches, plan.left_out};
}

}  // namespace rv::app

namespace rv::app::wire {

template <>
const RecordSpec<Profile>& WireRecord<Profile>::layout() {
  // These keys are also the stored format. Renaming one, or adding a required one, makes lists
  // saved earlier unreadable, and they would then be taken as no profiles and replaced at the next
  // commit.
  static const RecordSpec<Profile> s{
      "Profile",
      {field<Text>("signature", Presence::Required, &Profile::signature),
       field<Text>("source", Presence::Required, &Profile::source),
       field<ListOf<Rec<ColumnMap>>>("columns", Presence::Required, &Profile::columns),
       field<Enum<DateOrder>>("date_order", Presence::Required, &Profile::date_order),
       field<Flag>("qty_in_units", Presence::Required, &Profile::qty_in_units),
       field<Opt<U32>>("default_gst_bp", Presence::Optional, &Profile::default_gst_bp),
       field<Text>("default_hsn", Presence::Required, &Profile::default_hsn),
       field<I64>("saved_at", Presence::Required, &Profile::saved_at)}};
  return s;
}

}  // namespace rv::app::wire
