#pragma once
// The day figures and the day_closes rows. Every function runs on the caller's connection
// under the caller's database lock; the writers run inside the caller's transaction and
// neither begin, commit nor audit.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/day_close/day_close_records.hpp"
#include "storage/sqlite.hpp"

namespace rv::storage {

// The counter figures of `date`: posted bills and their payments by mode, the returns of the
// date, khata collections and cash paid to suppliers. cash_net is checked against the 64-bit
// range ("Amount is too large").
StorageResult<DayTotals> compute_day_totals(Db& db, std::string_view date);

// The live close of the date, or none.
StorageResult<std::optional<DayClose>> find_day_close(Db& db, std::string_view date);
// The latest live close before the date, or none.
StorageResult<std::optional<DayClose>> find_previous_day_close(Db& db, std::string_view date);
// The `limit` latest live closes, newest date first.
StorageResult<std::vector<DayClose>> list_day_close_rows(Db& db, std::int64_t limit);

// The figures a close stores besides its date, in column order.
struct DayCloseFigures {
  domain::Paise opening_cash = 0;
  DayTotals day;
  domain::Paise expected_cash = 0;
  domain::Paise counted_cash = 0;
  domain::Paise variance = 0;
  domain::Paise kept_cash = 0;
  std::string note;
  RowId closed_by;
  std::int64_t closed_at = 0;
};

// A first close of `date`.
StorageResult<void> insert_day_close(Db& db, const InstallIdentity& identity, const RowId& id,
                                     std::string_view date, const DayCloseFigures& figures);
// The close rewritten at `version`, marked reclosed; Conflict when the version moved on.
StorageResult<void> rewrite_day_close(Db& db, const InstallIdentity& identity, const RowId& id,
                                      std::int64_t version, const DayCloseFigures& figures);

}  // namespace rv::storage
