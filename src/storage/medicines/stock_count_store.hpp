#pragma once
// The rows of physical stock counts: the count headers, their counted lines and the batches
// of a count's scope that nobody counted yet. Each line keeps what the system held for its
// batch when it was counted (expected_units), so posting moves stock by counted − expected
// and sales made while the count is open stay booked.
//
// Every function runs on the caller's connection under the caller's database lock, and the
// writers inside the caller's transaction: none locks, begins, commits or audits.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/domain_error.hpp"
#include "domain/money.hpp"
#include "storage/identity.hpp"
#include "storage/sqlite.hpp"

namespace rv::storage {

inline constexpr std::string_view kStockCountsTable = "stock_counts";
inline constexpr std::string_view kStockCountLinesTable = "stock_count_lines";

enum class CountScope : std::uint8_t { All, Rack, Manual };
inline constexpr std::array<std::string_view, 3> kCountScopeTexts{"all", "rack", "manual"};

enum class CountStatus : std::uint8_t { Open, Posted, Cancelled };
inline constexpr std::array<std::string_view, 3> kCountStatusTexts{"open", "posted", "cancelled"};

std::string_view count_scope_text(CountScope scope);
std::string_view count_status_text(CountStatus status);
// The exact stored texts; otherwise Invalid "count scope {}" / "count status {}".
domain::DomainResult<CountScope> parse_count_scope(std::string_view text);
domain::DomainResult<CountStatus> parse_count_status(std::string_view text);

// One count as shown; the JSON keys are these names.
struct StockCount {
  RowId id;
  std::int64_t version = 1;
  std::int64_t created_at = 0;
  std::optional<std::string> by_name;
  std::string count_no;
  std::string title;
  CountScope scope = CountScope::Manual;
  std::string rack;
  CountStatus status = CountStatus::Open;
  std::optional<std::int64_t> posted_at;
  std::optional<std::string> posted_by_name;
  std::string note;
  std::int64_t lines = 0;        // live lines
  std::int64_t differences = 0;  // live lines whose counted units differ from the expected
};

// One counted batch as shown, with its medicine as it is now.
struct StockCountLine {
  RowId id;
  RowId count_id;
  RowId batch_id;
  RowId medicine_id;
  std::string name;
  std::string manufacturer;
  std::int64_t pack_size = 1;
  std::string pack_unit;
  std::string loose_unit;
  std::string rack;
  std::string batch_no;
  std::string expiry;
  domain::Paise mrp = 0;              // per pack
  std::optional<domain::Paise> cost;  // per pack; none without a purchase rate
  std::int64_t expected_units = 0;
  std::int64_t counted_units = 0;
  std::int64_t now_units = 0;  // the batch's stock at the time of reading
  std::int64_t counted_at = 0;
  std::optional<std::string> by_name;
  std::optional<std::int64_t> posted_delta;
};

// A batch with stock inside a count's scope that has no line on the count.
struct UncountedBatch {
  RowId batch_id;
  RowId medicine_id;
  std::string name;
  std::string manufacturer;
  std::int64_t pack_size = 1;
  std::string pack_unit;
  std::string loose_unit;
  std::string rack;
  std::string batch_no;
  std::string expiry;
  domain::Paise mrp = 0;
  std::int64_t qty_units = 0;
};

// A count as started; status takes the default "open".
struct NewStockCount {
  std::string count_no;
  std::string fy;
  std::string title;
  CountScope scope = CountScope::All;
  std::string rack;
  std::string note;
};

// What one counting writes.
struct NewCountLine {
  RowId batch_id;
  RowId medicine_id;
  std::int64_t expected_units = 0;
  std::int64_t counted_units = 0;
  std::int64_t counted_at = 0;
};

// Which of a count's uncounted batches: all of them, only those that no other open count
// holds (the ones a posting may zero), or only those another open count holds.
enum class UncountedSet : std::uint8_t { All, Free, HeldElsewhere };

struct UncountedPage {
  std::vector<UncountedBatch> rows;
  std::int64_t total = 0;
};

// NotFound "stock count" for no live row.
StorageResult<StockCount> get_stock_count(Db& db, const RowId& id);
// Live counts, open ones first, then the newest; at most `limit`.
StorageResult<std::vector<StockCount>> list_stock_counts(Db& db, std::int64_t limit);
// The live lines of the count, latest counted first.
StorageResult<std::vector<StockCountLine>> list_count_lines(Db& db, const RowId& count_id);
// NotFound "counted line" for no live row.
StorageResult<StockCountLine> get_count_line(Db& db, const RowId& id);
// Live batches of live medicines with stock, in the count's scope (every rack for "all", the
// count's rack trimmed and case-blind for "rack", none for "manual"), without a live line on
// the count: the first `limit` (none: all) by rack, name key and expiry, and their number.
StorageResult<UncountedPage> list_uncounted_batches(Db& db, const StockCount& count,
                                                    std::optional<std::int64_t> limit,
                                                    UncountedSet set = UncountedSet::All);
// The number of the first other open count holding a live line of the batch.
StorageResult<std::optional<std::string>> open_count_holding(Db& db, const RowId& batch_id,
                                                             const RowId& except_count);
// Trimmed, non-empty racks of live medicines with a live batch in stock, in text order.
StorageResult<std::vector<std::string>> list_count_racks(Db& db);

// The count row with the id the caller made.
StorageResult<void> insert_stock_count(Db& db, const InstallIdentity& identity, const RowId& id,
                                       const NewStockCount& count);
// One counted line soft-deleted; NotFound "stock_count_lines" when it is gone.
StorageResult<void> delete_count_line(Db& db, const InstallIdentity& identity, const RowId& line_id);

// The count's live line of the batch is replaced (same id, new figures and counter), or a
// new line is made; answers the line's id. Neither the count's state nor other counts are
// checked here.
StorageResult<RowId> upsert_count_line_row(Db& db, const InstallIdentity& identity,
                                           const RowId& count_id, const NewCountLine& line);
// Sets the line's posted_delta, without a version check.
StorageResult<void> set_line_posted_delta(Db& db, const InstallIdentity& identity, const RowId& line_id,
                                          std::int64_t delta);
// "posted" (with posted_at and posted_by = identity.created_by) or "cancelled" at `version`;
// Conflict for another version.
StorageResult<void> set_count_status(Db& db, const InstallIdentity& identity, const RowId& id,
                                     std::int64_t version, CountStatus status, std::int64_t at);

}  // namespace rv::storage
