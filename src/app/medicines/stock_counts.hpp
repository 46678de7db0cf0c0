#pragma once
// Physical stock counts: starting one (a rack, the whole shop or a spot check), recording and
// removing counted batches, reading a count with its uncounted batches and money totals,
// posting the differences as stock moves (optionally zeroing what was not counted) and
// cancelling. The viewing commands pass the purchases view rule; every change needs
// stock_adjust. Each command holds the database lock from its first read of the count to its
// last write; starting, posting and cancelling end with one audit entry, the line writes
// with none.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "domain/money.hpp"
#include "storage/identity.hpp"
#include "storage/medicines/stock_count_store.hpp"

namespace rv::app {

struct CountInput {
  std::string title;
  storage::CountScope scope = storage::CountScope::Rack;
  std::string rack;
  std::string note;
};

struct CountTotals {
  std::int64_t counted = 0;
  std::int64_t matched = 0;
  std::int64_t short_lines = 0;
  std::int64_t extra_lines = 0;
  domain::Paise short_mrp = 0;
  domain::Paise extra_mrp = 0;
  std::optional<domain::Paise> short_cost;  // none for users who may not see costs
  std::optional<domain::Paise> extra_cost;
  std::int64_t no_cost_lines = 0;  // differing lines whose batch has no purchase rate
};

// A batch a posting did not zero because another open count holds it.
struct HeldBatch {
  storage::RowId batch_id;
  std::string name;
  std::string batch_no;
  std::string count_no;  // the open count that holds it
};

struct CountDetail {
  storage::StockCount count;
  std::vector<storage::StockCountLine> lines;        // latest counted first
  std::vector<storage::UncountedBatch> uncounted;    // open counts: the first 500 of the scope
  std::int64_t uncounted_total = 0;
  CountTotals totals;
  std::vector<HeldBatch> held_elsewhere;  // filled by a posting that zeroed the uncounted
};

struct CountIdArgs {
  storage::RowId id;
};
struct StartCountArgs {
  CountInput input;
};
struct RecordCountArgs {
  storage::RowId count_id;
  storage::RowId batch_id;
  std::int64_t counted_units = 0;
};
struct RemoveCountLineArgs {
  storage::RowId count_id;
  storage::RowId line_id;
};
struct PostCountArgs {
  storage::RowId id;
  std::int64_t version = 0;
  bool zero_uncounted = false;
};
struct CancelCountArgs {
  storage::RowId id;
  std::int64_t version = 0;
};

inline constexpr std::int64_t kListedCounts = 200;
inline constexpr std::int64_t kUncountedShown = 500;
inline constexpr std::int64_t kMaxCountedUnits = 10'000'000;

// The commands. The viewing three: list_counts (open first, then newest, at most 200),
// count_racks and count_detail (NotFound "stock count not found").
AppResult<std::vector<storage::StockCount>> list_counts(AppState& app, const Actor& actor);
AppResult<std::vector<std::string>> count_racks(AppState& app, const Actor& actor);
AppResult<CountDetail> count_detail(AppState& app, const Actor& actor, const CountIdArgs& args);

// Refusals in order: "{} is too long (max {})" for the title (Name, 80), rack (Rack, 40) and
// note (Note, 300); "Pick the rack to count". A blank title becomes "Whole shop", "Rack {}"
// or "Spot check". The count is numbered "{prefix}SC/{fy}/{seq:06}" and audited
// "stock.count_start".
AppResult<CountDetail> start_count(AppState& app, const Actor& actor, const StartCountArgs& args);
// Counted units outside 0..10,000,000 "Enter how much is on the shelf"; then the count must
// be open ("Count {} is already {}"), the batch on no other open count ("This batch is
// already counted in {}. …") and live (NotFound "batch not found"). Answers the line, its
// cost withheld from users without cost_view.
AppResult<storage::StockCountLine> record_count(AppState& app, const Actor& actor, const RecordCountArgs& args);
// The count must be open; NotFound "counted line not found"; "That line isn't on this count".
AppResult<void> remove_count_line(AppState& app, const Actor& actor, const RemoveCountLineArgs& args);
// The count must be open and at `version` ("This count changed on another screen. …");
// "Nothing has been counted yet"; "{} batch {}: more has been sold since it was counted than
// was counted. Count it again." Then every difference becomes a stock move of kind count
// and, when asked, every uncounted batch of the scope is set to zero, except those another
// open count holds: zeroing them would stack this count's zero under that count's own
// difference. They are answered in held_elsewhere. Audited "stock.count_post".
AppResult<CountDetail> post_count(AppState& app, const Actor& actor, const PostCountArgs& args);
// The count must be open; a stale version is a Conflict. Audited "stock.count_cancel".
AppResult<void> cancel_count(AppState& app, const Actor& actor, const CancelCountArgs& args);

// The detail of a count on a connection whose lock the caller holds: lines, the uncounted
// batches of an open count (at most 500 and their number) and the totals.
AppResult<CountDetail> load_count_detail(storage::Db& db, const storage::RowId& id, bool show_costs);
// The totals of the lines: each difference is posted_delta when set, else counted − expected;
// its value is |D| × price ÷ pack size (a pack size below 1 taken as 1), rounded half away
// from zero.
domain::DomainResult<CountTotals> count_totals(const std::vector<storage::StockCountLine>& lines, bool show_costs);

}  // namespace rv::app
