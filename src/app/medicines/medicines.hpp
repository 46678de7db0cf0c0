#pragma once
// Keeping one medicine of the master: its detail with batches and stock moves, the save that
// creates or edits it, and the switch off and on. A product's identity is its name and maker:
// at most one active medicine carries a pair of matching keys, and at most one live medicine
// a non-empty barcode. The pack size is fixed from the medicine's first stock move on.
//
// Each operation takes the database lock once, after the checks that need no data, and holds
// it through its checks and its one transaction (which ends with one audit entry).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "app/medicines/medicine_fields.hpp"
#include "app/wire/row_key.hpp"
#include "storage/medicines/medicine.hpp"
#include "storage/medicines/stock_ledger.hpp"

namespace rv::app {

struct MedicineDetail {
  storage::Medicine medicine;
  std::vector<storage::Batch> batches;  // empty ones too; costs none for users without cost_view
  std::vector<storage::StockMove> moves;  // the newest 200, newest first
  bool can_change_pack = true;            // no stock move yet
  std::string today;
};

struct MedicineIdArgs {
  storage::RowId id;
};
struct SaveMedicineArgs {
  std::optional<RowKey> id;  // none creates
  MedicineFields input;
};
struct SetMedicineActiveArgs {
  storage::RowId id;
  std::int64_t version = 0;
  bool active = false;
};

// Any signed-in user. NotFound "medicine not found" for an unknown or deleted id; a
// switched-off medicine is answered.
AppResult<MedicineDetail> medicine_detail(AppState& app, const Actor& actor, const MedicineIdArgs& args);

// catalog_write. Creates (no key) or edits the medicine at the version the user saw; answers
// its id. Refusals after check_medicine_fields, in order: another active medicine with the
// same name and maker "“{}”{} is already in the list" (its name, " by {maker}" when it has
// one); another live medicine with the barcode "Barcode {} already belongs to “{}”"; edit:
// NotFound "medicine not found", a new pack size once stock has moved "Pack size can't change
// once stock has moved — it is counted in {}s of {}. Add the new pack as a separate
// medicine.", a stale version Conflict. An edit that changes nothing still writes and audits.
AppResult<storage::RowId> save_medicine_record(AppState& app, const Actor& actor,
                                               const std::optional<RowKey>& key,
                                               const MedicineFields& input);
// The save_medicine command: save_medicine_record with the key and the input.
AppResult<storage::RowId> save_medicine(AppState& app, const Actor& actor, const SaveMedicineArgs& args);

// catalog_write. Switches the medicine at `version` off or on (the same state again still
// writes). Switching on while another active medicine has its name and maker: "Another active
// “{}” by the same maker exists — switch that one off first".
AppResult<void> set_medicine_active(AppState& app, const Actor& actor, const SetMedicineActiveArgs& args);

// The two transactions of a save, on a connection whose lock the caller holds; the fields
// are already checked. "medicines.create" {name}; "medicines.update" {name, changed}.
AppResult<storage::RowId> create_medicine(storage::Db& db, const Actor& actor, const MedicineFields& fields);
AppResult<void> update_medicine(storage::Db& db, const Actor& actor, const storage::RowId& id,
                                std::int64_t version, const MedicineFields& fields,
                                const std::vector<std::string>& changed);

}  // namespace rv::app
