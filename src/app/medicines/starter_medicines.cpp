/*
 * Shows the built-in catalogue marked with what the shop already has, and stores the picked
 * entries as medicines. Both calls load the list again, so a pick is a bare position and means the
 * same entry only while the list keeps its order. Adding checks all picks before it takes the
 * database lock, then looks up what is present and inserts under that one lock.
 */
#include "app/medicines/starter_medicines.hpp"

#include <set>
#include <utility>

#include "app/base/mapped.hpp"
#include "app/base/transaction.hpp"
#include "app/medicines/medicine_fields.hpp"
#include "app/medicines/starter_catalogue.hpp"
#include "domain/try.hpp"
#include "storage/medicines/medicine_store.hpp"

namespace rv::app {
namespace {

// A failed lookup is passed on as an error and is not taken for "absent", which would lead to a
// second insert.
storage::StorageResult<bool> is_present(storage::Db& db, const MedicineFields& f) {
  RV_ASSIGN(auto same, storage::find_medicine_by_identity(db, f.name, f.manufacturer, std::nullopt));
  return same.has_value();
}

// The picked entries, each checked, in the order picked.
AppResult<std::vector<MedicineFields>> checked_picks(const std::vector<std::uint32_t>& picks) {
  std::vector<MedicineFields> catalogue = load_starter_catalogue();
  std::vector<MedicineFields> chosen;
  if (picks.empty()) {
    chosen = std::move(catalogue);
  } else {
    for (const std::uint32_t pick : picks) {
      // Picks are unsigned, so the upper bound is enough: with 105 entries, 104 is the last valid
      // pick.
      if (pick >= catalogue.size()) return std::unexpected(validation_error("That medicine is not on the list"));
      chosen.push_back(catalogue[pick]);
    }
  }
  for (MedicineFields& f : chosen) {
    // Each entry is moved into the check and replaced by what the check returns. The first refusal
    // ends the call, before anything is written.
    RV_ASSIGN(f, check_medicine_fields(std::move(f)));
  }
  return chosen;
}

}  // namespace

AppResult<std::vector<StarterEntry>> starter_list(AppState& app, const Actor&) {
  const std::vector<MedicineFields> catalogue = load_starter_catalogue();
  std::vector<StarterEntry> entries;
  RV_ASSIGN(DbGuard db, lock_db(app));
  for (const MedicineFields& f : catalogue) {
    RV_ASSIGN(const bool present, read_or_map(is_present(*db, f)));
    // The index is taken before the entry is appended, so the first one gets 0.
    entries.push_back({static_cast<std::int64_t>(entries.size()), f.name, f.salt, f.manufacturer, f.pack_label,
                       f.category, f.schedule, f.gst_rate_bp, present});
  }
  unlock_db(std::move(db));
  return entries;
}

AppResult<StarterAdded> add_starter(AppState& app, const Actor& actor, const AddStarterArgs& args) {
  RV_ASSIGN(const std::vector<MedicineFields> chosen, checked_picks(args.picks));
  RV_ASSIGN(DbGuard db, lock_db(app));
  // Points into `chosen`, which is const and so can't move its elements while these are in use.
  std::vector<const MedicineFields*> taken;
  std::set<std::pair<std::string, std::string>> seen;
  for (const MedicineFields& f : chosen) {
    RV_ASSIGN(const bool present, read_or_map(is_present(*db, f)));
    // The lookup can't see repeats within one call, since the inserts come only after this loop;
    // `seen` catches them. With picks 0, 3, 3, 104 and entry 0 present, the second 3 fails to
    // emplace and two are taken.
    if (present || !seen.emplace(f.name, f.manufacturer).second) continue;
    taken.push_back(&f);
  }
  if (!taken.empty()) {
    RV_TRY(in_transaction(*db, AuditNote(actor.user_id, "medicines.starter"),
                          [&](storage::Db& tx, AuditNote& note) -> storage::StorageResult<void> {
                            for (const MedicineFields* f : taken) {
                              RV_TRY(storage::insert_medicine(tx, actor.identity, *f, std::nullopt));
                            }
                            note.detail = {{"added", taken.size()}};
                            return {};
                          }));
  }
  unlock_db(std::move(db));
  // What was skipped is the rest of `chosen`, which for empty picks is the whole catalogue.
  const auto added = static_cast<std::int64_t>(taken.size());
  return StarterAdded{added, static_cast<std::int64_t>(chosen.size()) - added};
}

}  // namespace rv::app
