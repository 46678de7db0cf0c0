/*
 * Adds and searches the doctors named on bills. An add first cleans the typed fields, then looks
 * up the name, inserts only if it is new and reads the row back, all of this database work under
 * one lock so that two adds of the same name can't both insert.
 */
#include "app/sales/prescribers.hpp"

#include <nlohmann/json.hpp>

#include "app/base/locked_read.hpp"
#include "app/base/text_input.hpp"
#include "app/base/transaction.hpp"
#include "domain/checks.hpp"
#include "app/base/mapped.hpp"
#include "domain/try.hpp"

namespace rv::app {
namespace {

// Stops at the first field that fails, so the order of the lines decides which message the user
// sees.
AppResult<storage::PrescriberFields> check_prescriber(const PrescriberInput& in) {
  storage::PrescriberFields out;
  RV_ASSIGN(out.name, clean_text_input(in.name, 120, "Doctor's name"));
  // Tested after cleaning, so a name of spaces and tabs counts as empty.
  if (out.name.empty()) return std::unexpected(validation_error("Doctor's name is required"));
  RV_ASSIGN(out.reg_no, clean_text_input(in.reg_no, 40, "Registration no."));
  RV_ASSIGN(out.clinic, clean_text_input(in.clinic, 120, "Clinic"));
  // Changes the number as well as checking it: "+91 98470 12345" becomes "9847012345". An empty
  // phone passes.
  auto phone = domain::normalize_phone(in.phone);
  if (!phone) return std::unexpected(domain_error_prefixed(phone.error()));
  out.phone = std::move(*phone);
  return out;
}

}  // namespace

AppResult<storage::Prescriber> create_prescriber(AppState& app, const Actor& actor,
                                                 const AddPrescriberArgs& in) {
  RV_ASSIGN(storage::PrescriberFields fields, check_prescriber(in.input));
  RV_ASSIGN(DbGuard db, lock_db(app));
  auto created = [&]() -> AppResult<storage::Prescriber> {
    RV_ASSIGN(const std::optional<storage::RowId> existing,
              read_or_map(storage::find_prescriber_by_name(*db, fields.name)));
    storage::RowId id;
    if (existing) {
      id = *existing;
    } else {
      // The entity is left open because the new row's id isn't known until the insert has run
      // inside the transaction.
      AuditNote note{actor.user_id, "prescribers.create", std::nullopt,
                     nlohmann::json{{"name", fields.name}}};
      RV_ASSIGN(id, in_transaction(*db, std::move(note),
                                   [&](storage::Db& tx, AuditNote& audit)
                                       -> storage::StorageResult<storage::RowId> {
                                     RV_ASSIGN(storage::RowId added,
                                               storage::insert_prescriber(tx, actor.identity, fields));
                                     audit.entity = storage::AuditEntity{
                                         std::string(storage::kPrescribersTable), added};
                                     return added;
                                   }));
    }
    // Both branches end here, so a doctor found and a doctor added are answered alike, as stored
    // and not as typed.
    return read_or_map(storage::get_prescriber(*db, id));
  }();
  unlock_db(std::move(db));
  return created;
}

AppResult<std::vector<storage::Prescriber>> search_prescribers(AppState& app, const Actor&,
                                                               const SearchPrescribersArgs& in) {
  RV_TRY(check_search_text(in.q));
  return read_locked(app, [&](storage::Db& db) { return storage::find_prescribers(db, in.q); });
}

}  // namespace rv::app
