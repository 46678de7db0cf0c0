/*
 * Carries out the detail, save and on/off operations on a single medicine. A save cleans and
 * checks its fields first, then takes the database lock and goes through save_locked, which
 * refuses duplicates, decides between create and edit, and hands over to one audited transaction.
 * Switching on or off follows the same pattern with its own identity check. The detail goes
 * through read_locked instead and removes batch costs afterwards for users who may not see them.
 * The day's date is fetched once per operation and passed down, so the steps of one request agree
 * on what today is.
 */
#include "app/medicines/medicines.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/auth/access.hpp"
#include "app/base/locked_read.hpp"
#include "app/base/mapped.hpp"
#include "app/base/transaction.hpp"
#include "app/medicines/medicine_search.hpp"
#include "domain/try.hpp"
#include "storage/audit.hpp"
#include "storage/medicines/medicine_store.hpp"

namespace rv::app {
namespace {

// Caps the move list of one detail; older moves stay in the ledger but are not returned.
constexpr std::int64_t kDetailMoves = 200;

storage::AuditEntity medicine_entity(const storage::RowId& id) {
  return {std::string(storage::kMedicinesTable), id};
}

// Turns a storage failure into an application error, so callers under the lock can pass it on
// unchanged.
AppResult<storage::Medicine> load_medicine(storage::Db& db, const storage::RowId& id,
                                           std::string_view today) {
  return read_or_map(storage::get_medicine(db, id, today));
}

// The duplicate checks of a save, under the caller's lock.
AppResult<void> refuse_duplicates(storage::Db& db, const MedicineFields& f,
                                  const std::optional<storage::RowId>& self, std::string_view today) {
  // `self` is the medicine being edited and is left out of the search, otherwise an edit that
  // keeps its name would collide with itself. It is none on a create, where any match counts.
  RV_ASSIGN(const std::optional<storage::RowId> same,
            read_or_map(storage::find_medicine_by_identity(db, f.name, f.manufacturer, self)));
  // The other medicine is loaded just for the message, which shows its stored spelling: saving
  // "PARACETAMOL-650" by " cipla " is answered with “Paracetamol 650” by Cipla.
  if (same) {
    RV_ASSIGN(storage::Medicine other, load_medicine(db, *same, today));
    const std::string& maker = other.manufacturer;
    return std::unexpected(validation_error(fmt::format(
        "“{}”{} is already in the list", other.name, maker.empty() ? "" : " by " + maker)));
  }
  // An empty barcode means the medicine has none, and many may be without one, so it must not
  // reach the lookup.
  if (f.barcode.empty()) return {};
  RV_ASSIGN(const std::optional<storage::RowId> carrier,
            read_or_map(storage::find_medicine_by_barcode(db, f.barcode, self)));
  if (carrier) {
    RV_ASSIGN(storage::Medicine other, load_medicine(db, *carrier, today));
    return std::unexpected(validation_error(
        fmt::format("Barcode {} already belongs to “{}”", f.barcode, other.name)));
  }
  return {};
}

// The caller must hold the lock from before the duplicate checks until the write is done;
// otherwise another save could take the name or barcode in between.
AppResult<storage::RowId> save_locked(storage::Db& db, const Actor& actor,
                                      const std::optional<RowKey>& key, const MedicineFields& f,
                                      std::string_view today) {
  const std::optional<storage::RowId> self = key ? std::optional(key->id) : std::nullopt;
  // Runs before the edited medicine is loaded, so an unknown id combined with a taken name is
  // answered as a duplicate and not as not found.
  RV_TRY(refuse_duplicates(db, f, self, today));
  if (!key) return create_medicine(db, actor, f);
  RV_ASSIGN(storage::Medicine stored, load_medicine(db, key->id, today));
  // The ledger is asked only when the size differs, so other fields stay editable after stock has
  // moved. The message uses the stored unit and size, since existing quantities are counted in
  // those: 15 with no loose unit reads "units of 15".
  if (stored.pack_size != f.pack_size) {
    RV_ASSIGN(const bool moved, read_or_map(storage::medicine_has_stock_moves(db, key->id)));
    if (moved) {
      const std::string& unit = stored.loose_unit;
      return std::unexpected(validation_error(fmt::format(
          "Pack size can't change once stock has moved — it is counted in {}s of {}. Add the new "
          "pack as a separate medicine.",
          unit.empty() ? "unit" : unit, stored.pack_size)));
    }
  }
  // The change list compares against the row just loaded, while the version is the one the user
  // saw. If someone saved in between, the two disagree and the storage update refuses it.
  RV_TRY(update_medicine(db, actor, key->id, key->version, f, changed_medicine_fields(stored, f)));
  return key->id;
}

}  // namespace

AppResult<storage::RowId> create_medicine(storage::Db& db, const Actor& actor, const MedicineFields& fields) {
  // The id exists only after the insert, so the note starts without an entity and is completed
  // inside the transaction.
  return in_transaction(db, AuditNote(actor.user_id, "medicines.create"),
                        [&](storage::Db& tx, AuditNote& note) -> storage::StorageResult<storage::RowId> {
                          RV_ASSIGN(storage::RowId id, storage::insert_medicine(tx, actor.identity, fields, std::nullopt));
                          note.entity = medicine_entity(id);
                          note.detail = {{"name", fields.name}};
                          return id;
                        });
}

AppResult<void> update_medicine(storage::Db& db, const Actor& actor, const storage::RowId& id,
                                std::int64_t version, const MedicineFields& fields,
                                const std::vector<std::string>& changed) {
  // Here the id is known beforehand, so the note is complete before the transaction starts. An
  // empty `changed` list is still recorded.
  return in_transaction(db,
                        AuditNote(actor.user_id, "medicines.update", medicine_entity(id),
                                  {{"name", fields.name}, {"changed", changed}}),
                        [&](storage::Db& tx) {
                          return storage::update_medicine_fields(tx, actor.identity, id, version, fields);
                        });
}

AppResult<MedicineDetail> medicine_detail(AppState& app, const Actor& actor, const MedicineIdArgs& args) {
  const storage::RowId& id = args.id;
  MedicineDetail detail;
  detail.today = expiry_window_dates().today;
  // The lambda fills `detail` in place; its bool only signals success. All four queries sit in one
  // callback, and a failure in any of them ends the read, so a half-filled detail is never
  // returned.
  RV_TRY(read_locked(app, [&](storage::Db& db) -> storage::StorageResult<bool> {
    RV_ASSIGN(detail.medicine, storage::get_medicine(db, id, detail.today));
    RV_ASSIGN(detail.batches, storage::list_medicine_batches(db, id, true));
    RV_ASSIGN(detail.moves, storage::list_medicine_stock_moves(db, id, kDetailMoves));
    RV_ASSIGN(bool moved, storage::medicine_has_stock_moves(db, id));
    detail.can_change_pack = !moved;
    return true;
  }));
  // Done after the read because the storage calls know nothing of the actor. The reset leaves the
  // cost absent, not 0.
  if (!actor_has_permission(actor, Permission::CostView)) {
    for (storage::Batch& batch : detail.batches) batch.cost.reset();
  }
  return detail;
}

AppResult<storage::RowId> save_medicine_record(AppState& app, const Actor& actor,
                                               const std::optional<RowKey>& key,
                                               const MedicineFields& input) {
  RV_ASSIGN(MedicineFields fields, check_medicine_fields(input));
  const std::string today = expiry_window_dates().today;
  RV_ASSIGN(DbGuard db, lock_db(app));
  // The result is kept whole instead of being unwrapped with RV_ASSIGN, since an early return on a
  // refusal would skip unlock_db.
  auto saved = save_locked(*db, actor, key, fields, today);
  unlock_db(std::move(db));
  return saved;
}

AppResult<storage::RowId> save_medicine(AppState& app, const Actor& actor, const SaveMedicineArgs& args) {
  return save_medicine_record(app, actor, args.id, args.input);
}

AppResult<void> set_medicine_active(AppState& app, const Actor& actor, const SetMedicineActiveArgs& args) {
  const storage::RowId& id = args.id;
  const bool active = args.active;
  const std::string today = expiry_window_dates().today;
  RV_ASSIGN(DbGuard db, lock_db(app));
  // Called on the spot so that the early returns inside leave only the lambda; unlock_db below
  // then runs for refusals as well as for success.
  auto switched = [&]() -> AppResult<void> {
    RV_ASSIGN(storage::Medicine medicine, load_medicine(*db, id, today));
    // Switching off cannot create a duplicate, so only switching on is checked. Passing `id` keeps
    // a medicine that is already active from blocking itself.
    if (active) {
      RV_ASSIGN(const std::optional<storage::RowId> other,
                read_or_map(storage::find_medicine_by_identity(*db, medicine.name, medicine.manufacturer, id)));
      if (other) {
        return std::unexpected(validation_error(fmt::format(
            "Another active “{}” by the same maker exists — switch that one off first",
            medicine.name)));
      }
    }
    // The note records the units on hand at the moment of the switch, as loaded above under the
    // same lock.
    return in_transaction(
        *db,
        AuditNote(actor.user_id, active ? "medicines.reactivate" : "medicines.deactivate",
                  medicine_entity(id), {{"name", medicine.name}, {"stock_units", medicine.stock_units}}),
        [&](storage::Db& tx) {
          return storage::update_medicine_active(tx, actor.identity, id, args.version, active);
        });
  }();
  unlock_db(std::move(db));
  return switched;
}

}  // namespace rv::app
