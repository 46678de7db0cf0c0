#pragma once
// The batch choice of a medicine on the bill: the medicine with every batch that still has
// stock, earliest expiry first, so the counter can pick another batch than the automatic one.
#include <string>
#include <vector>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "storage/medicines/medicine.hpp"
#include "storage/medicines/stock_ledger.hpp"

namespace rv::app {

struct CounterBatchesArgs {
  storage::RowId medicine_id;
};

struct CounterBatches {
  storage::Medicine medicine;
  std::vector<storage::Batch> batches;  // with stock, expired ones too; costs none without cost_view
  std::string today;                    // against which the counter marks expired batches
};

// The body of counter_batches (sales_write). A switched-off medicine is answered too (the
// quote refuses to sell it); a missing or deleted one is NotFound "medicine not found".
AppResult<CounterBatches> counter_batches(AppState& app, const Actor& actor, const CounterBatchesArgs& in);

}  // namespace rv::app
