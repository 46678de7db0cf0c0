/*
 * Reads a medicine and its batches in one locked read, then takes the costs out of the answer for
 * an actor without CostView. The storage read itself knows nothing of permissions.
 */
#include "app/sales/counter_batches.hpp"

#include "app/auth/access.hpp"
#include "app/base/locked_read.hpp"
#include "domain/dates.hpp"
#include "domain/try.hpp"
#include "storage/medicines/medicine_store.hpp"
#include "storage/medicines/stock_ledger.hpp"

namespace rv::app {

AppResult<CounterBatches> counter_batches(AppState& app, const Actor& actor, const CounterBatchesArgs& in) {
  // Taken once, so the medicine is read against the same date that the counter gets, even if
  // midnight passes in between.
  const std::string today = domain::today_text();
  RV_ASSIGN(CounterBatches answer, read_locked(app, [&](storage::Db& db) -> storage::StorageResult<CounterBatches> {
              CounterBatches read;
              RV_ASSIGN(read.medicine, storage::get_medicine(db, in.medicine_id, today));
              RV_ASSIGN(read.batches, storage::list_medicine_batches(db, in.medicine_id, false));
              read.today = today;
              return read;
            }));
  if (!actor_has_permission(actor, Permission::CostView)) {
    for (storage::Batch& batch : answer.batches) batch.cost.reset();
  }
  return answer;
}

}  // namespace rv::app
