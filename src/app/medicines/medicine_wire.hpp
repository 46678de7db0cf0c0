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
template <> const RecordSpec<storage::Batch>& WireRecord<storage::Batch>::layout();
template <> const RecordSpec<storage::StockMove>& WireRecord<storage::StockMove>::layout();
template <> const RecordSpec<storage::StockSummary>& WireRecord<storage::StockSummary>::layout();
template <> const RecordSpec<MedicinePage>& WireRecord<MedicinePage>::layout();
template <> const RecordSpec<MedicineDetail>& WireRecord<MedicineDetail>::layout();

template <> const RecordSpec<MedicineQuery>& WireRecord<MedicineQuery>::layout();
template <> const RecordSpec<OpeningStockInput>& WireRecord<OpeningStockInput>::layout();
template <> const RecordSpec<AdjustInput>& WireRecord<AdjustInput>::layout();
template <> const RecordSpec<BatchInput>& WireRecord<BatchInput>::layout();

// The commands' arguments after the token.
template <> const RecordSpec<ListMedicinesArgs>& WireRecord<ListMedicinesArgs>::layout();
template <> const RecordSpec<MedicineIdArgs>& WireRecord<MedicineIdArgs>::layout();
template <> const RecordSpec<SaveMedicineArgs>& WireRecord<SaveMedicineArgs>::layout();
template <> const RecordSpec<SetMedicineActiveArgs>& WireRecord<SetMedicineActiveArgs>::layout();
template <> const RecordSpec<OpeningStockArgs>& WireRecord<OpeningStockArgs>::layout();
template <> const RecordSpec<AdjustStockArgs>& WireRecord<AdjustStockArgs>::layout();
template <> const RecordSpec<UpdateBatchArgs>& WireRecord<UpdateBatchArgs>::layout();

template <> const RecordSpec<StarterEntry>& WireRecord<StarterEntry>::layout();
// picks: a list of catalogue positions.
template <> const RecordSpec<AddStarterArgs>& WireRecord<AddStarterArgs>::layout();
template <> const RecordSpec<StarterAdded>& WireRecord<StarterAdded>::layout();

}  // namespace rv::app::wire
