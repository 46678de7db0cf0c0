#pragma once
// The hand entries that change batches outside bills and purchases: opening stock (a new
// batch with its first stock), an adjustment or write-off of one batch's balance with a
// reason, and the correction of a batch's number, dates and prices. All need stock_adjust;
// each takes the database lock after the checks that need no data and writes one
// transaction that ends with one audit entry on the batch's medicine.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "app/wire/wire_enums.hpp"
#include "domain/money.hpp"
#include "storage/identity.hpp"
#include "storage/medicines/stock_ledger.hpp"

namespace rv::app {

struct OpeningStockInput {
  storage::RowId medicine_id;
  std::string batch_no;
  std::string expiry;                   // as typed
  std::optional<std::string> mfg_date;  // as typed; blank is none
  std::uint64_t mrp = 0;                // paise per pack
  std::optional<std::uint64_t> sale;    // none: the MRP
  std::optional<std::uint64_t> cost;    // kept only for users with cost_view
  std::uint64_t packs = 0;
  std::uint64_t loose = 0;
};

struct AdjustInput {
  storage::RowId batch_id;
  AdjustKind kind = AdjustKind::Adjust;
  std::int64_t qty_units = 0;  // + adds, − removes
  std::string reason;
};

struct BatchInput {
  storage::RowId batch_id;
  std::int64_t version = 0;  // the batch's version the user saw
  std::string batch_no;
  std::string expiry;
  std::optional<std::string> mfg_date;  // none or blank clears it
  domain::Paise mrp = 0;
  domain::Paise sale = 0;
  std::optional<domain::Paise> cost;  // ignored for users without cost_view
};

struct OpeningStockArgs {
  OpeningStockInput input;
};
struct AdjustStockArgs {
  AdjustInput input;
};
struct UpdateBatchArgs {
  BatchInput input;
};

// The commands add_opening_stock, adjust_stock and update_batch: the operations below with
// their input.
AppResult<storage::RowId> add_opening_stock(AppState& app, const Actor& actor, const OpeningStockArgs& args);
AppResult<std::int64_t> adjust_stock(AppState& app, const Actor& actor, const AdjustStockArgs& args);
AppResult<void> update_batch(AppState& app, const Actor& actor, const UpdateBatchArgs& args);

// Answers the new batch's id. Refusals in order: the batch number (cleaned, at most 40,
// upper-cased, "Batch number is required"), the expiry and manufacturing date (the expiry
// message), the prices (check_batch_prices, then the ₹1,00,00,000 limit); under the lock:
// NotFound "medicine not found", "This medicine is switched off — switch it on first", the
// quantity (units_from_packs, "Enter how many are in stock", the 10,000,000-unit limit), and
// "Batch {} at this MRP is already in stock — adjust that batch instead".
AppResult<storage::RowId> add_opening_batch(AppState& app, const Actor& actor,
                                            const OpeningStockInput& input);

// Answers the batch's balance after the move. Refusals before the lock: the reason (cleaned,
// at most 200; "Give a reason for the change"), a write-off that adds or moves nothing ("A
// write-off removes stock"), the 10,000,000-unit limit; then NotFound "batch not found" and
// the refusals of apply_stock_move.
AppResult<std::int64_t> apply_stock_adjustment(AppState& app, const Actor& actor,
                                               const AdjustInput& input);

// Corrects a batch; its balance never changes here. A user without cost_view keeps the stored
// cost whatever was sent. Nothing changed (number, expiry, prices, cost, manufacturing date):
// nothing is written, not even a version check. Refusals: batch number and dates as above;
// NotFound "batch not found"; the prices; "Another batch {} at this MRP exists for this
// medicine"; a stale version Conflict.
AppResult<void> edit_batch(AppState& app, const Actor& actor, const BatchInput& input);

// The three transactions, on a connection whose lock the caller holds; each ends with its
// audit entry ("stock.opening", "stock.adjust" or "stock.write_off", "batches.update").
AppResult<storage::RowId> post_opening_batch(storage::Db& db, const Actor& actor,
                                             const storage::RowId& medicine_id,
                                             const storage::NewBatch& batch, std::int64_t units,
                                             std::int64_t pack_size);
AppResult<std::int64_t> post_stock_adjustment(storage::Db& db, const Actor& actor,
                                              const storage::Batch& batch, AdjustKind kind,
                                              std::int64_t qty_units, const std::string& reason);
AppResult<void> post_batch_edit(storage::Db& db, const Actor& actor, const storage::Batch& batch,
                                std::int64_t version, const storage::NewBatch& edit,
                                nlohmann::json detail);

// Adds {"from": old, "to": new} under `key` when the two differ.
template <class T>
void record_batch_change(nlohmann::json& changed, const char* key, const T& old_value,
                         const T& new_value) {
  if (old_value != new_value) changed[key] = {{"from", old_value}, {"to", new_value}};
}

}  // namespace rv::app
