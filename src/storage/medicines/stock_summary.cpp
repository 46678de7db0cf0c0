#include "storage/medicines/stock_summary.hpp"

#include <limits>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "domain/money.hpp"
#include "domain/try.hpp"
#include "storage/medicines/stock_filter_pages.hpp"
#include "storage/row_layout.hpp"

namespace rv::storage {
namespace {

// The shop's stock figures as kept beside the batches; each value in two parts, the multiples
// of 2^32 and the rest.
struct KeptFigures {
  std::int64_t medicines = 0;
  std::int64_t low = 0;
  std::int64_t out = 0;
  std::int64_t mrp_high = 0;
  std::int64_t mrp_low = 0;
  std::int64_t cost_high = 0;
  std::int64_t cost_low = 0;
  std::int64_t too_large = 0;  // batches whose value alone leaves 64 bits
};

}  // namespace

// The rows read here; a namespace of their own keeps the short kind names out of the file.
namespace stock_summary_rows {
using namespace row;

constexpr auto kFigures = row_layout(
    col<I64>("medicines", &KeptFigures::medicines),
    col<I64>("low", &KeptFigures::low),
    col<I64>("out", &KeptFigures::out),
    col<I64>("mrp_high", &KeptFigures::mrp_high),
    col<I64>("mrp_low", &KeptFigures::mrp_low),
    col<I64>("cost_high", &KeptFigures::cost_high),
    col<I64>("cost_low", &KeptFigures::cost_low),
    col<I64>("too_large", &KeptFigures::too_large));

}  // namespace stock_summary_rows

namespace {

// The live medicines whose nearest expiry is before today: all with one, less the deleted ones.
constexpr std::string_view kExpiredSql =
    "SELECT (SELECT count(*) FROM medicine_stock INDEXED BY medicine_stock_nearest WHERE nearest < ?1) - "
    "(SELECT count(*) FROM medicines d INDEXED BY medicines_deleted CROSS JOIN medicine_stock k "
    "ON k.medicine_id = d.id WHERE d.deleted_at IS NOT NULL AND k.nearest < ?1)";

std::optional<domain::Paise> joined_value(std::int64_t high, std::int64_t low) {
  const domain::Int128 value = static_cast<domain::Int128>(high) * (domain::Int128{1} << 32) + low;
  if (value > std::numeric_limits<domain::Paise>::max()) return std::nullopt;
  return static_cast<domain::Paise>(value);
}

}  // namespace

StorageResult<StockSummary> read_stock_summary(Db& db, std::string_view today,
                                               std::string_view horizon) {
  static const std::string figures_sql =
      fmt::format("SELECT {} FROM stock_figures", row::select_list(stock_summary_rows::kFigures));
  RV_ASSIGN(auto row, db.query_row(figures_sql));
  if (!row) return std::unexpected(Db::no_row_error());
  RV_ASSIGN(const KeptFigures kept, row::read_row(stock_summary_rows::kFigures, *row));
  const auto value_mrp = joined_value(kept.mrp_high, kept.mrp_low);
  const auto value_cost = joined_value(kept.cost_high, kept.cost_low);
  if (kept.too_large > 0 || !value_mrp || !value_cost) return std::unexpected(domain::amount_too_large_error());
  StockSummary summary;
  summary.medicines = kept.medicines;
  summary.low = kept.low;
  summary.out = kept.out;
  summary.value_mrp = *value_mrp;
  summary.value_cost = *value_cost;
  RV_ASSIGN(auto expiring, medicines_expiring(db, today, horizon));
  RV_ASSIGN(const auto deleted, deleted_medicines(db));
  for (const std::string& id : deleted) expiring.erase(id);
  summary.expiring = static_cast<std::int64_t>(expiring.size());
  RV_ASSIGN(summary.expired, db.query_int(kExpiredSql, today));
  return summary;
}

}  // namespace rv::storage
