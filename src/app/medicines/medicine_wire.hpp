#pragma once
// The JSON forms of the medicine area: the readers of its command inputs (one layout per
// record) and the writers of Medicine, the search page, the stock summary and the medicine
// detail with its batches and stock moves.
#include <string>

#include "app/medicines/medicine_fields.hpp"
#include "app/medicines/medicine_search.hpp"
#include "app/medicines/medicines.hpp"
#include "app/medicines/stock_entries.hpp"
#include "app/wire/reader.hpp"
#include "storage/medicines/medicine.hpp"
#include "storage/medicines/stock_ledger.hpp"
#include "storage/medicines/stock_summary.hpp"

namespace rv::storage {
// Beside the record, so that the shared field writers of app/wire/result_fields.hpp find it:
// id, the eighteen fields, active, version, stock_units, nearest_expiry, mrp, sale (the last
// three null when absent). A Medicine carries no cost for anyone.
void serialize_medicine(std::string& out, const Medicine& medicine);
// id, at, batch_id, batch_no, kind, qty_units, balance_after, reason, by_name, ref_entity,
// ref_id.
void serialize_stock_move(std::string& out, const StockMove& move);
}  // namespace rv::storage

namespace rv::app {

// {"rows": [Medicine], "total": n}.
std::string serialize_medicine_page(const MedicinePage& page);
// medicines, low, out, expiring, expired, value_cost (null when withheld), value_mrp.
std::string serialize_stock_summary(const storage::StockSummary& summary);
// medicine, batches, moves, can_change_pack, today.
std::string serialize_medicine_detail(const MedicineDetail& detail);

}  // namespace rv::app

namespace rv::app::wire {
template <> const RecordSpec<MedicineFields>& WireRecord<MedicineFields>::layout();
template <> const RecordSpec<MedicineQuery>& WireRecord<MedicineQuery>::layout();
template <> const RecordSpec<OpeningStockInput>& WireRecord<OpeningStockInput>::layout();
template <> const RecordSpec<AdjustInput>& WireRecord<AdjustInput>::layout();
template <> const RecordSpec<BatchInput>& WireRecord<BatchInput>::layout();
}  // namespace rv::app::wire
