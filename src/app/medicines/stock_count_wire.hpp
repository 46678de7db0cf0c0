/*
 * Gives the two count enums their wire texts and declares the layout() specializations that the
 * matching source file defines, so that code reading or writing these records picks up the right
 * tables.
 */
#pragma once
// The wire layouts of stock counts: the count, its lines, the uncounted batches, the totals
// and the detail, and the count commands' inputs.
#include "app/medicines/stock_counts.hpp"
#include "app/wire/reader.hpp"
#include "storage/medicines/stock_count_store.hpp"

namespace rv::app::wire {

template <>
struct WireEnum<storage::CountScope> {
  // A reference to storage's own table, not a copy: a scope has one text for both storage and
  // wire, and editing that table changes both.
  static constexpr const auto& names = storage::kCountScopeTexts;
};
template <>
struct WireEnum<storage::CountStatus> {
  static constexpr const auto& names = storage::kCountStatusTexts;
};

// C++ requires an explicit specialization to be declared before any use that would instantiate it,
// so code that reads or writes these records needs this header included first.
template <> const RecordSpec<storage::StockCount>& WireRecord<storage::StockCount>::layout();
template <> const RecordSpec<storage::StockCountLine>& WireRecord<storage::StockCountLine>::layout();
template <> const RecordSpec<storage::UncountedBatch>& WireRecord<storage::UncountedBatch>::layout();
template <> const RecordSpec<CountTotals>& WireRecord<CountTotals>::layout();
template <> const RecordSpec<HeldBatch>& WireRecord<HeldBatch>::layout();
template <> const RecordSpec<CountDetail>& WireRecord<CountDetail>::layout();

template <> const RecordSpec<CountInput>& WireRecord<CountInput>::layout();
template <> const RecordSpec<CountIdArgs>& WireRecord<CountIdArgs>::layout();
template <> const RecordSpec<StartCountArgs>& WireRecord<StartCountArgs>::layout();
template <> const RecordSpec<RecordCountArgs>& WireRecord<RecordCountArgs>::layout();
template <> const RecordSpec<RemoveCountLineArgs>& WireRecord<RemoveCountLineArgs>::layout();
template <> const RecordSpec<PostCountArgs>& WireRecord<PostCountArgs>::layout();
template <> const RecordSpec<CancelCountArgs>& WireRecord<CancelCountArgs>::layout();

}  // namespace rv::app::wire
