#pragma once
// Batches and the stock ledger. Stock is held per batch in loose units, and every change of a
// balance goes through apply_stock_move, which writes the batch's new qty_units and appends
// one stock_moves row together. Nothing else writes either. The ledger is append-only (the
// schema's triggers refuse UPDATE and DELETE); a correction is a further move.
//
// Every function runs on the caller's connection under the caller's database lock, and the
// writers inside the caller's transaction: none locks, begins, commits or audits. A failed
// write leaves its half for the caller's rollback.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "domain/domain_error.hpp"
#include "domain/money.hpp"
#include "storage/identity.hpp"
#include "storage/sqlite.hpp"

namespace rv::storage {

inline constexpr std::string_view kBatchesTable = "batches";
inline constexpr std::string_view kStockMovesTable = "stock_moves";

// One live batch as read; the JSON keys are these names.
struct Batch {
  RowId id;
  RowId medicine_id;
  std::string batch_no;
  std::string expiry;  // "%Y-%m-%d"
  std::optional<std::string> mfg_date;
  domain::Paise mrp = 0;   // per pack, GST included
  domain::Paise sale = 0;  // per pack
  std::optional<domain::Paise> cost;  // per pack before GST; none when never entered
  std::int64_t qty_units = 0;
  std::int64_t version = 1;
  std::int64_t created_at = 0;
};

// What a caller writes for a new or edited batch; the values are checked by the caller
// (prices, expiry form, upper-case batch number), the table's CHECK rules are the last guard.
struct NewBatch {
  std::string batch_no;
  std::string expiry;  // already "%Y-%m-%d"
  std::optional<std::string> mfg_date;
  domain::Paise mrp_paise = 0;
  domain::Paise sale_paise = 0;
  std::optional<domain::Paise> cost_paise;
};

// Why stock changed. The sign of a move's quantity is the caller's, never the kind's.
enum class StockMoveKind : std::uint8_t {
  Opening, Purchase, PurchaseReturn, Sale, SaleReturn, Adjust, WriteOff, Count
};
inline constexpr std::array kAllStockMoveKinds{
    StockMoveKind::Opening, StockMoveKind::Purchase,   StockMoveKind::PurchaseReturn,
    StockMoveKind::Sale,    StockMoveKind::SaleReturn, StockMoveKind::Adjust,
    StockMoveKind::WriteOff, StockMoveKind::Count};

// The stored texts, which are also the wire names, in member order.
inline constexpr std::array<std::string_view, kAllStockMoveKinds.size()> kStockMoveKindTexts{
    "opening", "purchase", "purchase_return", "sale", "sale_return", "adjust", "write_off",
    "count"};
std::string_view stock_move_kind_text(StockMoveKind kind);
// The exact stored text; otherwise Invalid "stock move {}".
domain::DomainResult<StockMoveKind> parse_stock_move_kind(std::string_view text);

// The document that caused a move: its table and its id.
struct StockReference {
  std::string entity;
  std::string id;
};

struct NewStockMove {
  std::string reason;                      // stored unchanged; may be empty
  std::int64_t qty_units = 0;              // signed change in loose units
  std::optional<StockReference> reference;
  StockMoveKind kind = StockMoveKind::Adjust;
};

// One ledger row of a medicine as read; the medicine detail writes these names as keys.
struct StockMove {
  RowId id;
  std::int64_t at = 0;  // created_at
  RowId batch_id;
  std::string batch_no;
  StockMoveKind kind = StockMoveKind::Adjust;
  std::int64_t qty_units = 0;
  std::int64_t balance_after = 0;
  std::string reason;
  std::optional<std::string> by_name;
  std::optional<std::string> ref_entity;
  std::optional<std::string> ref_id;
};

// The one writer of stock; answers the batch's new balance. In order: a quantity of 0 is
// Invalid "Quantity can't be zero" before anything is read; no live batch is NotFound
// "batch"; an overflowing sum is "Quantity is too large"; a balance below 0 is Invalid
// "Only {} in stock in this batch" with the balance before the move. Then the batch's
// qty_units (update_row without a version check, so its version goes up by one) and the
// ledger row with balance_after, both stamped with `identity`.
StorageResult<std::int64_t> apply_stock_move(Db& db, const InstallIdentity& identity,
                                             const RowId& batch_id, const NewStockMove& move);

// A live batch as the caller already holds it, read or written under the same lock.
struct HeldBatch {
  RowId id;
  std::string medicine_id;  // as stored
  std::int64_t balance = 0;
};
// apply_stock_move without reading the batch again: for writes of many batches at once (an
// import and its undo), which know each batch's medicine and balance.
StorageResult<std::int64_t> apply_stock_move_to_held(Db& db, const InstallIdentity& identity,
                                                     const HeldBatch& batch, const NewStockMove& move);

// Another live batch of the medicine with the same batch number (case-blind) and MRP,
// leaving `exclude` out. Callers refuse or reuse with it before they insert or edit.
StorageResult<std::optional<RowId>> find_batch_by_identity(Db& db, const RowId& medicine_id,
                                                           std::string_view batch_no,
                                                           domain::Paise mrp,
                                                           const std::optional<RowId>& exclude);

// A new batch at balance 0 (its stock comes by a following apply_stock_move); answers its id.
// import_id is written only when given.
StorageResult<RowId> insert_batch(Db& db, const InstallIdentity& identity,
                                  const RowId& medicine_id, const NewBatch& batch,
                                  const std::optional<RowId>& import_id);

// Sets batch_no, expiry, mfg_date and the three prices of a live batch at `version`; the
// balance is never touched here. Conflict for another version, NotFound "batches" for none.
StorageResult<void> update_batch_row(Db& db, const InstallIdentity& identity, const RowId& id,
                                     std::int64_t version, const NewBatch& batch);

// The live batch; NotFound "batch" otherwise.
StorageResult<Batch> get_batch(Db& db, const RowId& id);

// The medicine's live batches, first expiry first and the older of equal expiries first;
// expired ones included, empty ones only when asked for.
StorageResult<std::vector<Batch>> list_medicine_batches(Db& db, const RowId& medicine_id,
                                                        bool include_empty);

// The medicine's newest `limit` moves, newest first (equal times: the later insert first),
// those of soft-deleted batches included. A stored kind outside the eight fails the read.
StorageResult<std::vector<StockMove>> list_medicine_stock_moves(Db& db, const RowId& medicine_id,
                                                                std::int64_t limit);

}  // namespace rv::storage
