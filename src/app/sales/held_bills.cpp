/*
 * Holds, drops and lists unfinished bills, with the request id as the key that ties a held bill to
 * its photos and to the sale it may become. Input checks that need no database run before the lock
 * is taken; results are kept aside until unlock_db has run, and only then returned.
 */
#include "app/sales/held_bills.hpp"

#include <fmt/format.h>

#include "app/base/text_input.hpp"
#include "app/sales/unaudited.hpp"
#include "domain/dates.hpp"
#include "app/base/mapped.hpp"
#include "domain/try.hpp"
#include "storage/sales/prescription_photos.hpp"
#include "storage/sales/sale_store.hpp"

namespace rv::app {
namespace {

// Expects the caller to hold the database lock: the checks run before the transaction opens, so
// the lock is what keeps another hold from slipping in between them and the write.
AppResult<storage::RowId> hold_locked(storage::Db& db, const Actor& actor, const storage::DraftSave& save) {
  RV_ASSIGN(const std::optional<storage::RowId> bill,
            read_or_map(storage::find_sale_by_request(db, save.request_id)));
  if (bill) return std::unexpected(validation_error("This bill is already saved"));
  if (save.lines > 0) {
    RV_ASSIGN(const std::int64_t others, read_or_map(storage::count_other_held_bills(db, save.request_id)));
    // The count leaves out this request. With five on hold, saving one of them again finds 4
    // others and passes, while a sixth bill finds 5 and is refused.
    if (others >= kMaxHeldBillsWithLines) {
      return std::unexpected(validation_error(fmt::format(
          "{} bills are already on hold — finish or drop one first", kMaxHeldBillsWithLines)));
    }
  }
  const std::int64_t now = domain::now_ms();
  return read_or_map(unaudited_transaction(db, [&](storage::Db& tx) {
    return storage::upsert_bill_draft(tx, actor.user_id, save, now);
  }));
}

}  // namespace

AppResult<storage::RowId> hold_bill_draft(AppState& app, const Actor& actor, const SaveDraftArgs& in) {
  if (in.draft.payload.size() > kMaxHeldPayload) {
    return std::unexpected(validation_error("This bill is too large to hold"));
  }
  RV_ASSIGN(std::string label, clean_text_input(in.draft.label, kMaxHeldLabel, "Label"));
  const storage::DraftSave save{in.draft.request_id, std::move(label), in.draft.lines, in.draft.payload};
  RV_ASSIGN(DbGuard db, lock_db(app));
  // Not unwrapped here, so that a refusal goes through unlock_db as well.
  auto held = hold_locked(*db, actor, save);
  unlock_db(std::move(db));
  return held;
}

AppResult<void> discard_bill_draft(AppState& app, const Actor&, const DropDraftArgs& in) {
  RV_ASSIGN(DbGuard db, lock_db(app));
  auto dropped = unaudited_transaction(*db, [&](storage::Db& tx) -> storage::StorageResult<void> {
    RV_TRY(storage::delete_bill_draft(tx, in.request_id));
    if (in.discard) RV_TRY(storage::delete_unattached_rx_images(tx, in.request_id));
    return {};
  });
  unlock_db(std::move(db));
  return read_or_map(std::move(dropped));
}

AppResult<std::vector<storage::BillDraft>> list_held_bills(AppState& app, const Actor&) {
  // Photos made before this moment are a day old: at 100'000'000 ms the cutoff is 13'600'000.
  const std::int64_t cutoff = domain::now_ms() - kUnclaimedPhotoMs;
  RV_ASSIGN(DbGuard db, lock_db(app));
  // The lambda gathers a failure of either step into one result, so both reach unlock_db.
  auto listed = [&]() -> storage::StorageResult<std::vector<storage::BillDraft>> {
    RV_TRY(unaudited_transaction(*db, [&](storage::Db& tx) {
      return storage::delete_abandoned_rx_images(tx, cutoff);
    }));
    return storage::list_bill_drafts(*db);
  }();
  unlock_db(std::move(db));
  return read_or_map(std::move(listed));
}

}  // namespace rv::app
