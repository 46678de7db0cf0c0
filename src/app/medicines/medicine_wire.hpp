#pragma once
// The wire layouts of the medicine area: its records (Medicine, Batch, StockMove, the search
// page, the stock summary, the medicine detail) and its commands' inputs. One layout serves
// both directions, so a key is written once.
#include <string>

#include "app/medicines/medicine_fields.hpp"
#include "app/medicines/medicine_search.hpp"
#include "app/medicines/medicines.hpp"
#include "app/medicines/starter_medicines.hpp"
#include "app/medicines/stock_entries.hpp"
#include "app/wire/reader.hpp"
#include "app/wire/row_key.hpp"
#include "storage/medicines/medicine.hpp"
#include "storage/medicines/stock_ledger.hpp"
#include "storage/medicines/stock_summary.hpp"

namespace rv::app::wire {

template <>
struct WireEnum<storage::StockMoveKind> {
  static constexpr const auto& names = storage::kStockMoveKindTexts;
};

// The eighteen fields of RV_MEDICINE_FIELDS, all required; an object or the eighteen values
// as an array.
template <> const RecordSpec<MedicineFields>& WireRecord<MedicineFields>::layout();
// id, the eighteen fields, active, version, stock_units, nearest_expiry, mrp, sale (the last
// three null when absent). No cost, for anyone.
template <> const RecordSpec<storage::Medicine>& WireRecord<storage::Medicine>::layout();
// id, medicine_id, batch_no, expiry, mfg_date, mrp, sale, cost, qty_units, version, created_at.
template <> const RecordSpec<storage::Batch>& WireRecord<storage::Batch>::layout();
// id, at, batch_id, batch_no, kind, qty_units, balance_after, reason, by_name, ref_entity,
// ref_id.
template <> const RecordSpec<storage::StockMove>& WireRecord<storage::StockMove>::layout();
// medicines, low, out, expiring, expired, value_cost (null when withheld), value_mrp.
template <> const RecordSpec<storage::StockSummary>& WireRecord<storage::StockSummary>::layout();
// rows, total.
template <> const RecordSpec<MedicinePage>& WireRecord<MedicinePage>::layout();
// medicine, batches, moves, can_change_pack, today.
template <> const RecordSpec<MedicineDetail>& WireRecord<MedicineDetail>::layout();

// q, filter, schedule (absent or null: every schedule), limit, offset; or the five as an array.
template <> const RecordSpec<MedicineQuery>& WireRecord<MedicineQuery>::layout();
// medicine_id, batch_no, expiry, mfg_date, mrp, sale, cost, packs, loose; whole numbers may
// not be negative.
template <> const RecordSpec<OpeningStockInput>& WireRecord<OpeningStockInput>::layout();
// batch_id, kind, qty_units, reason.
template <> const RecordSpec<AdjustInput>& WireRecord<AdjustInput>::layout();
// batch_id, version, batch_no, expiry, mfg_date, mrp, sale, cost.
template <> const RecordSpec<BatchInput>& WireRecord<BatchInput>::layout();

// The commands' arguments after the token.
template <> const RecordSpec<ListMedicinesArgs>& WireRecord<ListMedicinesArgs>::layout();
template <> const RecordSpec<MedicineIdArgs>& WireRecord<MedicineIdArgs>::layout();
template <> const RecordSpec<SaveMedicineArgs>& WireRecord<SaveMedicineArgs>::layout();
template <> const RecordSpec<SetMedicineActiveArgs>& WireRecord<SetMedicineActiveArgs>::layout();
template <> const RecordSpec<OpeningStockArgs>& WireRecord<OpeningStockArgs>::layout();
template <> const RecordSpec<AdjustStockArgs>& WireRecord<AdjustStockArgs>::layout();
template <> const RecordSpec<UpdateBatchArgs>& WireRecord<UpdateBatchArgs>::layout();

// index, name, salt, manufacturer, pack_label, category, schedule, gst_rate_bp, present.
template <> const RecordSpec<StarterEntry>& WireRecord<StarterEntry>::layout();
// picks: a list of catalogue positions.
template <> const RecordSpec<AddStarterArgs>& WireRecord<AddStarterArgs>::layout();
// added, skipped.
template <> const RecordSpec<StarterAdded>& WireRecord<StarterAdded>::layout();

}  // namespace rv::app::wire
