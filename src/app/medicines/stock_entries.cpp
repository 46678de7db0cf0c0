/*
 * Turns hand-typed batch data into stored batches, stock moves and audit entries. Each of the
 * three operations cleans its typed fields first, then takes the lock, reads the stored medicine
 * or batch, runs the checks that depend on it and hands over to a post_ function for the
 * transaction. The work under the lock sits in a lambda called on the spot, so a refusal there
 * ends only the lambda and unlock_db still runs before the result is returned. The post_ functions
 * repeat none of these checks and rely on the caller having made them.
 */
#include "app/medicines/stock_entries.hpp"

#include <limits>

#include <fmt/format.h>

#include "app/auth/access.hpp"
#include "app/base/transaction.hpp"
#include "app/medicines/medicine_search.hpp"
#include "domain/checks.hpp"
#include "domain/expiry.hpp"
#include "domain/text_field.hpp"
#include "app/base/mapped.hpp"
#include "domain/try.hpp"
#include "domain/unicode.hpp"
#include "storage/audit.hpp"
#include "storage/medicines/medicine_store.hpp"

namespace rv::app {
namespace {

// The entry names the medicine's row, so the batch itself can be told only from the batch_no put
// in the detail.
storage::AuditEntity stock_entity(const storage::RowId& medicine_id) {
  return {std::string(storage::kMedicinesTable), medicine_id};
}

// A void result has no value to move out, so the branch is chosen at compile time and the
// dereference is never compiled for it.
template <class T>
AppResult<T> domain_checked(domain::DomainResult<T> result) {
  if (!result) return std::unexpected(domain_error_bare(result.error()));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*result);
  }
}

// Cleaned like every text field, then upper-cased (ASCII, as the batch identity's upper()
// compares); blank is refused.
AppResult<std::string> clean_batch_no(std::string_view typed) {
  RV_ASSIGN(std::string batch_no, domain_checked(domain::clean_text_field(typed, 40, "Batch number")));
  // Only a to z are shifted, so the bytes of other UTF-8 letters pass unchanged: "ab12" becomes
  // "AB12".
  for (char& c : batch_no) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  // Tested after cleaning, so a text of spaces alone is refused as well.
  if (batch_no.empty()) return std::unexpected(validation_error("Batch number is required"));
  return batch_no;
}

// None, or a blank text, is no date.
AppResult<std::optional<std::string>> optional_date(const std::optional<std::string>& typed) {
  if (!typed || domain::trim_unicode(*typed).empty()) return std::optional<std::string>{};
  // The expiry parser also reads manufacturing dates: "JAN 2026" becomes 2026-01-31, and a refusal
  // speaks of an expiry.
  RV_ASSIGN(std::string date, domain_checked(domain::parse_batch_expiry(*typed)));
  return std::optional<std::string>{std::move(date)};
}

// The order decides which message the user sees. The limits take no selling price because the
// first check already keeps it at or below the MRP.
AppResult<void> check_prices(domain::Paise mrp, domain::Paise sale, std::optional<domain::Paise> cost) {
  RV_TRY(domain_checked(domain::check_batch_prices(mrp, sale, cost)));
  return domain_checked(domain::check_pack_price_limits(mrp, cost));
}

// The reader's whole numbers may pass the signed range; the price and quantity checks then
// refuse the saturated value.
std::int64_t saturated(std::uint64_t n) {
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  // Compared while still unsigned: a plain cast would turn the largest 64-bit value into -1,
  // whereas here it becomes 9223372036854775807 and fails as too large.
  return static_cast<std::int64_t>(n > kMax ? kMax : n);
}

}  // namespace

// The batch row and its first stock move share one transaction, so a move that fails does not
// leave an empty batch behind. `units` is the full count with loose units included; `pack_size`
// goes only into the audit detail.
AppResult<storage::RowId> post_opening_batch(storage::Db& db, const Actor& actor,
                                             const storage::RowId& medicine_id,
                                             const storage::NewBatch& batch, std::int64_t units,
                                             std::int64_t pack_size) {
  AuditNote note(actor.user_id, "stock.opening", stock_entity(medicine_id),
                 {{"batch_no", batch.batch_no}, {"units", units}, {"pack_size", pack_size}, {"expiry", batch.expiry}});
  return in_transaction(db, std::move(note), [&](storage::Db& tx) -> storage::StorageResult<storage::RowId> {
    RV_ASSIGN(storage::RowId id, storage::insert_batch(tx, actor.identity, medicine_id, batch, std::nullopt));
    // The row must exist first, since the move needs its id. An opening move has an empty reason
    // and no reference.
    RV_TRY(storage::apply_stock_move(tx, actor.identity, id,
                                     {"", units, std::nullopt, storage::StockMoveKind::Opening}));
    return id;
  });
}

// `qty_units` is passed on with its sign, so a write-off must arrive negative; nothing here flips
// it.
AppResult<std::int64_t> post_stock_adjustment(storage::Db& db, const Actor& actor,
                                              const storage::Batch& batch, AdjustKind kind,
                                              std::int64_t qty_units, const std::string& reason) {
  // One flag picks both the audit action and the move kind, which keeps the two in step.
  const bool write_off = kind == AdjustKind::WriteOff;
  AuditNote note(actor.user_id, write_off ? "stock.write_off" : "stock.adjust", stock_entity(batch.medicine_id));
  return in_transaction(db, std::move(note), [&](storage::Db& tx, AuditNote& audit) -> storage::StorageResult<std::int64_t> {
    const auto move_kind = write_off ? storage::StockMoveKind::WriteOff : storage::StockMoveKind::Adjust;
    RV_ASSIGN(std::int64_t balance,
              storage::apply_stock_move(tx, actor.identity, batch.id, {reason, qty_units, std::nullopt, move_kind}));
    // The detail is filled here, not up front, because the balance is known only after the move:
    // 10 in stock and a move of -3 record 7.
    audit.detail = {{"batch_no", batch.batch_no}, {"units", qty_units}, {"balance", balance}, {"reason", reason}};
    return balance;
  });
}

// `version` is the one the user saw, not batch.version. The batch was read moments ago under the
// same lock, so its own version would match and hide a change made since the user loaded it.
AppResult<void> post_batch_edit(storage::Db& db, const Actor& actor, const storage::Batch& batch,
                                std::int64_t version, const storage::NewBatch& edit,
                                nlohmann::json detail) {
  return in_transaction(db, AuditNote(actor.user_id, "batches.update", stock_entity(batch.medicine_id), std::move(detail)),
                        [&](storage::Db& tx) { return storage::update_batch_row(tx, actor.identity, batch.id, version, edit); });
}

AppResult<storage::RowId> add_opening_stock(AppState& app, const Actor& actor, const OpeningStockArgs& args) {
  return add_opening_batch(app, actor, args.input);
}

AppResult<std::int64_t> adjust_stock(AppState& app, const Actor& actor, const AdjustStockArgs& args) {
  return apply_stock_adjustment(app, actor, args.input);
}

AppResult<void> update_batch(AppState& app, const Actor& actor, const UpdateBatchArgs& args) {
  return edit_batch(app, actor, args.input);
}

AppResult<storage::RowId> add_opening_batch(AppState& app, const Actor& actor,
                                            const OpeningStockInput& input) {
  RV_ASSIGN(std::string batch_no, clean_batch_no(input.batch_no));
  RV_ASSIGN(std::string expiry, domain_checked(domain::parse_batch_expiry(input.expiry)));
  RV_ASSIGN(std::optional<std::string> mfg_date, optional_date(input.mfg_date));
  const domain::Paise mrp = saturated(input.mrp);
  // Without a selling price the MRP is used, which the price check accepts as equal.
  const domain::Paise sale = input.sale ? saturated(*input.sale) : mrp;
  std::optional<domain::Paise> cost;
  // A cost sent by a user without the permission is dropped silently, so it is neither checked nor
  // a reason to refuse.
  if (input.cost && actor_has_permission(actor, Permission::CostView)) cost = saturated(*input.cost);
  RV_TRY(check_prices(mrp, sale, cost));
  const std::string today = expiry_window_dates().today;

  RV_ASSIGN(DbGuard db, lock_db(app));
  auto added = [&]() -> AppResult<storage::RowId> {
    RV_ASSIGN(const storage::Medicine medicine,
              read_or_map(storage::get_medicine(*db, input.medicine_id, today)));
    if (!medicine.active) {
      return std::unexpected(validation_error("This medicine is switched off — switch it on first"));
    }
    const std::int64_t pack_size = medicine.pack_size;
    // With packs of 10, 2 packs and 3 loose give 23 units. The pack size comes from the stored
    // medicine, which is why quantities wait for the lock.
    RV_ASSIGN(std::int64_t units, domain_checked(domain::units_from_packs(
                                      saturated(input.packs), saturated(input.loose), pack_size)));
    // Comes before the hand limit check, which refuses zero too but with a more general message.
    if (units == 0) return std::unexpected(validation_error("Enter how many are in stock"));
    RV_TRY(domain_checked(domain::check_hand_quantity(units)));
    // No batch is excluded from the search, as the new one has no id yet. A batch whose balance is
    // zero still counts as a twin.
    RV_ASSIGN(const std::optional<storage::RowId> twin,
              read_or_map(
                  storage::find_batch_by_identity(*db, input.medicine_id, batch_no, mrp, std::nullopt)));
    if (twin) {
      return std::unexpected(validation_error(fmt::format(
          "Batch {} at this MRP is already in stock — adjust that batch instead", batch_no)));
    }
    storage::NewBatch batch{batch_no, expiry, mfg_date, mrp, sale, cost};
    return post_opening_batch(*db, actor, input.medicine_id, batch, units, pack_size);
  }();
  // The guard is moved away here, so `db` must not be used after this line.
  unlock_db(std::move(db));
  return added;
}

AppResult<std::int64_t> apply_stock_adjustment(AppState& app, const Actor& actor,
                                               const AdjustInput& input) {
  RV_ASSIGN(std::string reason, domain_checked(domain::clean_text_field(input.reason, 200, "Reason")));
  if (reason.empty()) return std::unexpected(validation_error("Give a reason for the change"));
  // Zero is caught here too, so an empty write-off gets this message and not the quantity check's.
  if (input.kind == AdjustKind::WriteOff && input.qty_units >= 0) {
    return std::unexpected(validation_error("A write-off removes stock"));
  }
  RV_TRY(domain_checked(domain::check_hand_quantity(input.qty_units)));

  RV_ASSIGN(DbGuard db, lock_db(app));
  auto moved = [&]() -> AppResult<std::int64_t> {
    // The stored batch supplies the medicine id and batch number for the audit; whether enough
    // stock is left is decided by apply_stock_move.
    RV_ASSIGN(const storage::Batch batch, read_or_map(storage::get_batch(*db, input.batch_id)));
    return post_stock_adjustment(*db, actor, batch, input.kind, input.qty_units, reason);
  }();
  unlock_db(std::move(db));
  return moved;
}

AppResult<void> edit_batch(AppState& app, const Actor& actor, const BatchInput& input) {
  RV_ASSIGN(std::string batch_no, clean_batch_no(input.batch_no));
  RV_ASSIGN(std::string expiry, domain_checked(domain::parse_batch_expiry(input.expiry)));
  RV_ASSIGN(std::optional<std::string> mfg_date, optional_date(input.mfg_date));

  RV_ASSIGN(DbGuard db, lock_db(app));
  auto edited = [&]() -> AppResult<void> {
    RV_ASSIGN(const storage::Batch stored, read_or_map(storage::get_batch(*db, input.batch_id)));
    // The cost may have to come from the stored row, so the prices are checked under the lock,
    // unlike in add_opening_batch. Taking the stored cost also makes the comparison below find no
    // change.
    const std::optional<domain::Paise> cost = actor_has_permission(actor, Permission::CostView) ? input.cost : stored.cost;
    RV_TRY(check_prices(input.mrp, input.sale, cost));
    // The batch's own id is excluded; otherwise an edit of the expiry alone would find the batch
    // itself and be refused.
    RV_ASSIGN(const std::optional<storage::RowId> twin,
              read_or_map(
                  storage::find_batch_by_identity(*db, stored.medicine_id, batch_no, input.mrp, stored.id)));
    if (twin) {
      return std::unexpected(validation_error(
          fmt::format("Another batch {} at this MRP exists for this medicine", batch_no)));
    }
    nlohmann::json changed = nlohmann::json::object();
    // Stored and cleaned values are compared, so a stored "ab12" counts as changed to "AB12" even
    // if the user touched nothing.
    record_batch_change(changed, "batch_no", stored.batch_no, batch_no);
    record_batch_change(changed, "expiry", stored.expiry, expiry);
    record_batch_change(changed, "mrp", stored.mrp, input.mrp);
    record_batch_change(changed, "sale", stored.sale, input.sale);
    // The audit says only that the cost changed, never the amounts.
    const bool cost_changed = cost != stored.cost;
    // The manufacturing date needs its own test because it is not recorded in `changed`; a change
    // to it alone is still written, with `changed` empty.
    if (changed.empty() && !cost_changed && mfg_date == stored.mfg_date) return {};
    storage::NewBatch edit{batch_no, expiry, mfg_date, input.mrp, input.sale, cost};
    return post_batch_edit(*db, actor, stored, input.version, edit,
                           {{"batch_no", batch_no}, {"changed", changed}, {"cost_changed", cost_changed}});
  }();
  unlock_db(std::move(db));
  return edited;
}

}  // namespace rv::app
