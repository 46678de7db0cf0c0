#include "app/import/stock_import_commit.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "app/import/header_columns.hpp"
#include "domain/dates.hpp"
#include "domain/try.hpp"
#include "storage/imports/import_records.hpp"
#include "storage/medicines/medicine_store.hpp"
#include "storage/medicines/stock_ledger.hpp"
#include "storage/meta.hpp"

namespace rv::app {

storage::StorageResult<std::optional<std::vector<Profile>>> load_import_profiles(storage::Db& db) {
  RV_ASSIGN(const auto stored, storage::meta_get(db, kImportProfilesKey));
  if (!stored) return std::optional<std::vector<Profile>>{};
  const auto json = nlohmann::json::parse(*stored, nullptr, false);
  if (json.is_discarded()) return std::unexpected(storage::JsonError{"expected a JSON value"});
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
  if (profiles) return std::move(*profiles).value_or(std::vector<Profile>{});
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
  const storage::RowId import_id = storage::new_row_id();
  const std::uint32_t batches = static_cast<std::uint32_t>(plan.planned_batches.size());
  const nlohmann::json detail = {{"file_name", file_name},     {"source", source},
                                 {"rows", plan.data_rows},      {"new_medicines", plan.new_medicines},
                                 {"batches", batches},          {"units", plan.units},
                                 {"left_out", plan.left_out}};
  const auto& identity = actor.identity;
  RV_TRY(in_transaction(
      db, AuditNote{actor.user_id, "stock.import", storage::AuditEntity{"imports", import_id}, detail},
      [&](storage::Db& tx) -> storage::StorageResult<void> {
        RV_TRY(storage::insert_import(tx, identity, import_id,
                                      {std::string(file_name), std::string(file_sha256),
                                       std::string(source), plan.data_rows, plan.new_medicines,
                                       batches, plan.units}));
        std::vector<storage::RowId> medicine_ids;
        medicine_ids.reserve(plan.planned_medicines.size());
        for (const PlannedMedicine& medicine : plan.planned_medicines) {
          if (medicine.medicine_id) {
            medicine_ids.push_back(*medicine.medicine_id);
          } else {
            RV_ASSIGN(storage::RowId id, storage::insert_medicine(tx, identity, medicine.fields, import_id));
            medicine_ids.push_back(id);
          }
        }
        const storage::StockReference reference{"imports", import_id.text()};
        for (const PlannedBatch& batch : plan.planned_batches) {
          RV_ASSIGN(storage::RowId batch_id,
                    storage::insert_batch(tx, identity, medicine_ids[batch.medicine],
                                          {batch.batch_no, domain::format_date(batch.expiry),
                                           std::nullopt, batch.mrp_paise, batch.sale_paise,
                                           batch.cost_paise},
                                          import_id));
          // Its balance is 0 and its medicine known: nothing to read back.
          RV_TRY(storage::apply_stock_move_to_held(
              tx, identity, {batch_id, medicine_ids[batch.medicine].text(), 0},
              {"", batch.units, reference, storage::StockMoveKind::Opening}));
        }

        std::vector<std::string> labels;
        const auto header = std::ranges::find_if(
            rows, [&](const SheetRow& row) { return row.line == settings.header_line; });
        labels = collect_column_labels(rows, header != rows.end() ? std::span(header->cells)
                                                                  : std::span<const std::string>{});
        const std::string signature = make_header_signature(labels);
        RV_ASSIGN(std::vector<Profile> profiles, load_import_profiles_or_none(tx, unreadable));
        std::erase_if(profiles, [&](const Profile& p) { return p.signature == signature; });
        profiles.insert(profiles.begin(),
                        Profile{signature, std::string(source), settings.columns,
                                settings.date_order, settings.qty_in_units,
                                settings.default_gst_bp, settings.default_hsn, domain::now_ms()});
        if (profiles.size() > kMaxImportProfiles) profiles.resize(kMaxImportProfiles);
        return save_import_profiles(tx, profiles);
      }));
  return ImportCommitResult{import_id, plan.units, plan.new_medicines, batches, plan.left_out};
}

}  // namespace rv::app

namespace rv::app::wire {

template <>
const RecordSpec<Profile>& WireRecord<Profile>::layout() {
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
